#pragma once

#include <string>

namespace folderfeed {

// The host's parameter string, "camera,field2,number,root", split as the
// module splits it: the one reading that applyParam and the folderfeed
// program both use. Field 4 takes everything behind the third comma, further
// commas included; no field is trimmed. The number stays text: the module
// converts it with std::stoi, whose exceptions reach the host.
struct ParameterString {
    enum class Form {
        // Fewer than two commas, or one at the start: refused whole.
        Rejected,
        // Two commas and no third: malformed, with a message of its own.
        NoThirdComma,
        Complete,
    };
    Form form = Form::Rejected;
    std::string camera; // also for NoThirdComma
    std::string field2; // also for NoThirdComma
    std::string number;
    std::string root;

    bool complete() const { return form == Form::Complete; }
};

ParameterString parseParameterString(const std::string& text);

} // namespace folderfeed
