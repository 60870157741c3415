/*
 * Helpers for the host tests: picking lines out of program output, replacing path placeholders in
 * text and argument lists, and naming the last page of a contact sheet.
 */
#include "Folderfeed.h"

#include <cstdio>
#include <sstream>

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::string substituted(std::string text, const Placeholders& placeholders) {
    for (const auto& [key, value] : placeholders) {
        // Searching again after the inserted value keeps a value that contains its own key from
        // being replaced again without end.
        for (std::size_t at = text.find(key); at != std::string::npos;
             at = text.find(key, at + value.size())) {
            text.replace(at, key.size(), value);
        }
    }
    return text;
}

std::vector<std::string> substituted(const std::vector<std::string>& arguments,
                                     const Placeholders& placeholders) {
    std::vector<std::string> result;
    for (const std::string& argument : arguments) {
        result.push_back(substituted(argument, placeholders));
    }
    return result;
}

std::string lastSheetPage(const std::string& sheetPath, int pages) {
    if (pages <= 1) {
        return sheetPath;
    }
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%03d.png", pages);
    // Drops the last four characters, the ".png": "DIR/run.png" with 3 pages gives
    // "DIR/run-003.png".
    return sheetPath.substr(0, sheetPath.size() - 4) + suffix;
}
