/*
 * Turns camera names into labels that can serve as folder names on Linux and Windows, then numbers
 * labels that collide when letter case is ignored. folderSafe replaces characters and wraps
 * dot-edged or device names in '_'. cameraLabels first counts every label's lowercase form and
 * collects the labels already taken. Only then does it give each colliding label a number that no
 * other label holds.
 */
#include "replay/CameraLabels.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace folderfeed {

namespace {

bool isFileNameCharacter(unsigned char c) {
    // std::isalnum follows the current C locale.
    return std::isalnum(c) != 0 || c == '_' || c == '-' || c == '.';
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Names that Windows keeps for devices, whatever follows a dot.
bool isDeviceName(const std::string& label) {
    static const std::set<std::string> devices = {
        "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
        "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
    // With no dot, find gives npos and the whole label is checked; "CON.txt" checks "con".
    return devices.count(lowerCase(label.substr(0, label.find('.')))) > 0;
}

std::string folderSafe(const std::string& name) {
    std::string label = name;
    std::replace_if(
        label.begin(), label.end(), [](unsigned char c) { return !isFileNameCharacter(c); }, '_');
    // "..", "." and names that Windows trims ("camera2.") or hides (".x").
    if (label.empty() || label.front() == '.' || label.back() == '.' || isDeviceName(label)) {
        // "." becomes "_._" and "com1" becomes "_com1_"; an empty name becomes "__".
        label = "_" + label + "_";
    }
    return label;
}

} // namespace

std::vector<std::string> cameraLabels(const std::vector<std::string>& cameraNames) {
    std::vector<std::string> labels;
    std::map<std::string, int> uses;
    for (const std::string& name : cameraNames) {
        labels.push_back(folderSafe(name));
        // Counted in lowercase, so "Cam" and "cam" count as two uses of one label.
        ++uses[lowerCase(labels.back())];
    }
    std::set<std::string> taken;
    for (const std::string& label : labels) {
        taken.insert(lowerCase(label));
    }
    std::map<std::string, int> numbered;
    for (std::string& label : labels) {
        const std::string key = lowerCase(label);
        // A label used once keeps its plain form.
        if (uses[key] < 2) {
            continue;
        }
        // Past a number that another camera's own label already holds.
        std::string candidate;
        // Names "cam", "cam", "cam-1": the first "cam" finds "cam-1" taken and becomes "cam-2",
        // the second becomes "cam-3", and "cam-1" stays as it is.
        do {
            candidate = label + "-" + std::to_string(++numbered[key]);
        } while (taken.count(lowerCase(candidate)) > 0);
        taken.insert(lowerCase(candidate));
        label = candidate;
    }
    return labels;
}

} // namespace folderfeed
