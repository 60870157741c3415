#include "ParameterString.h"

namespace folderfeed {

ParameterString parseParameterString(const std::string& text) {
    ParameterString fields;
    // Refused exactly when the string holds fewer than two commas or begins
    // with one; an empty string too.
    const std::size_t firstComma = text.find_first_of(',');
    const std::size_t lastComma = text.find_last_of(',');
    if (lastComma == 0 || firstComma == 0 || firstComma == lastComma) {
        return fields;
    }
    const std::size_t secondComma = text.find(',', firstComma + 1);
    const std::size_t thirdComma = text.find(',', secondComma + 1);
    fields.camera = text.substr(0, firstComma);
    fields.field2 = text.substr(firstComma + 1, secondComma - firstComma - 1);
    if (thirdComma == std::string::npos) {
        fields.form = ParameterString::Form::NoThirdComma;
        return fields;
    }
    fields.number = text.substr(secondComma + 1, thirdComma - secondComma - 1);
    fields.root = text.substr(thirdComma + 1);
    fields.form = ParameterString::Form::Complete;
    return fields;
}

} // namespace folderfeed
