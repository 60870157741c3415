/*
 * Finds the first three commas and cuts fields at them. For example, "cam,x,7,/r,s" gives camera
 * "cam", number "7" and root "/r,s". With fewer than three commas, every field stays empty and
 * incomplete.
 */
#include "ParameterFields.h"

ParameterFields parameterFieldsOf(const std::string& param) {
    ParameterFields fields;
    std::size_t commas[3] = {};
    std::size_t comma = std::string::npos;
    for (std::size_t& at : commas) {
        comma = param.find(',', comma == std::string::npos ? 0 : comma + 1);
        if (comma == std::string::npos) {
            return fields;
        }
        at = comma;
    }
    fields.camera = param.substr(0, commas[0]);
    fields.number = param.substr(commas[1] + 1, commas[2] - commas[1] - 1);
    fields.root = param.substr(commas[2] + 1);
    fields.complete = true;
    return fields;
}
