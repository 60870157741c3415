#include "inspect/NumberedNames.h"

#include "recording/RecordingWalk.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <utility>

namespace folderfeed {

namespace {

// A name cut into its text and its digit runs: "run7_part12" is the shape
// "run#_part#" with the numbers "7" and "12".
struct NumberedName {
    std::string shape;
    std::vector<std::string> numbers;
};

NumberedName splitNumbers(const std::string& name) {
    NumberedName split;
    for (std::size_t i = 0; i < name.size();) {
        if (std::isdigit(static_cast<unsigned char>(name[i])) == 0) {
            split.shape += name[i++];
            continue;
        }
        std::size_t end = i;
        while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end])) != 0) {
            ++end;
        }
        split.shape += '#';
        split.numbers.push_back(name.substr(i, end - i));
        i = end;
    }
    return split;
}

// Digit texts compared by their value, of any length.
int compareNumbers(const std::string& a, const std::string& b) {
    const std::size_t aStart = std::min(a.find_first_not_of('0'), a.size());
    const std::size_t bStart = std::min(b.find_first_not_of('0'), b.size());
    const std::size_t aDigits = a.size() - aStart;
    const std::size_t bDigits = b.size() - bStart;
    if (aDigits != bDigits) {
        return aDigits < bDigits ? -1 : 1;
    }
    return a.compare(aStart, aDigits, b, bStart, bDigits);
}

// True when later comes before earlier in numeric order, the first number
// that differs deciding, and the two numbers that decide are of different
// widths (numbers of one width are in the same order as text).
bool outOfNumericOrder(const NumberedName& earlier, const NumberedName& later) {
    for (std::size_t i = 0; i < earlier.numbers.size(); ++i) {
        const int order = compareNumbers(earlier.numbers[i], later.numbers[i]);
        if (order != 0) {
            return order > 0 && earlier.numbers[i].size() != later.numbers[i].size();
        }
    }
    return false;
}

struct SiblingGroup {
    std::vector<std::string> names; // in walk order
    std::vector<NumberedName> split;
};

// name with each of its numbers zero-padded to the widest number in its
// place among the group: what "capture_2" should have been called.
std::string zeroPadded(const std::string& name, const SiblingGroup& group) {
    std::vector<std::size_t> widths;
    for (const NumberedName& split : group.split) {
        widths.resize(split.numbers.size(), 0);
        for (std::size_t k = 0; k < split.numbers.size(); ++k) {
            widths[k] = std::max(widths[k], split.numbers[k].size());
        }
    }
    std::string padded;
    std::size_t number = 0;
    for (std::size_t i = 0; i < name.size();) {
        if (std::isdigit(static_cast<unsigned char>(name[i])) == 0) {
            padded += name[i++];
            continue;
        }
        std::size_t end = i;
        while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end])) != 0) {
            ++end;
        }
        const std::size_t width = number < widths.size() ? widths[number] : 0;
        padded +=
            std::string(width > end - i ? width - (end - i) : 0, '0') + name.substr(i, end - i);
        ++number;
        i = end;
    }
    return padded;
}

} // namespace

std::vector<InspectWarning> checkNumberWidths(const std::vector<std::string>& folders,
                                              const std::string& root) {
    // Parent folder and name shape, in the order the walk first meets them.
    std::vector<std::pair<std::string, std::string>> order;
    std::map<std::pair<std::string, std::string>, SiblingGroup> groups;
    for (const std::string& folder : folders) {
        const std::filesystem::path path(folder);
        const std::string name = path.filename().string();
        NumberedName split = splitNumbers(name);
        if (split.numbers.empty()) {
            continue;
        }
        const std::pair<std::string, std::string> key(path.parent_path().string(), split.shape);
        SiblingGroup& group = groups[key];
        if (group.names.empty()) {
            order.push_back(key);
        }
        group.names.push_back(name);
        group.split.push_back(std::move(split));
    }
    std::vector<InspectWarning> warnings;
    for (const auto& key : order) {
        const SiblingGroup& group = groups[key];
        for (std::size_t i = 0; i + 1 < group.names.size(); ++i) {
            if (!outOfNumericOrder(group.split[i], group.split[i + 1])) {
                continue;
            }
            const std::string parent = folderBelowRoot(key.first, root);
            warnings.push_back(
                {WarningKind::UnpaddedNumbers,
                 "capture folders " + (parent.empty() ? std::string() : "in " + parent + " ") +
                     "are numbered with different widths: " + group.names[i] + " replays before " +
                     group.names[i + 1] +
                     " (names are taken in text order, not by number); zero-pad the numbers "
                     "to one width, " +
                     zeroPadded(group.names[i + 1], group) + " for " + group.names[i + 1] +
                     ", to replay them in numeric order"});
            break;
        }
    }
    return warnings;
}

} // namespace folderfeed
