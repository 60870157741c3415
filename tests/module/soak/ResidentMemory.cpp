/*
 * Finds the line that starts with "VmRSS:" in /proc/self/status and parses the number that follows
 * the label.
 */
#include "module/soak/ResidentMemory.h"

#include <fstream>
#include <sstream>
#include <string>

std::int64_t residentKib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            std::istringstream fields(line.substr(6));
            std::int64_t kib = -1;
            fields >> kib;
            return kib;
        }
    }
    // Also reached when the file cannot be opened, since the loop then reads no line.
    return -1;
}
