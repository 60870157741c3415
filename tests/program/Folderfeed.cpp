/*
 * Helpers for the program tests. They filter output lines, swap placeholders for temp-folder paths
 * and name a contact sheet's last page. They also write a sample recording whose files carry
 * distinct identity values, so each saved copy can be traced back to its source.
 */
#include "program/Folderfeed.h"

#include "support/TestImages.h"

#include <cstdio>
#include <sstream>

// Keeps a line when its first prefix.size() characters equal prefix, so an empty prefix keeps
// every line. std::getline drops each newline, and a last line without one is still read.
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
        // The next search starts past the inserted value, so a value that contains its own key,
        // such as ROOT replaced by /t/ROOT, is not expanded again. Keys are applied in std::map's
        // sorted order, so a value put in for one key is still searched for keys that sort after
        // it.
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
    // Drops the last four characters, taken to be .png, and adds the page number in at least three
    // digits: run.png with 3 pages gives run-003.png.
    return sheetPath.substr(0, sheetPath.size() - 4) + suffix;
}

// A recording ("rec") of two capture folders with every camera's files, names shuffled against the
// order in which they are handed over. "b" holds four "camera1" kinds only,
// so the pass-count rule hands over two of them.
void writeRecording(const TempTree& tree) {
    // Each path gets its own identity value, so a saved copy shows which source it came from; the
    // map writes them in path order.
    const std::map<std::string, int> bmps = {
        {"a/shot_camera1_SprfNormalImage.bmp", 6},
        {"a/shot_camera1_SprfSpecularReflectionImage.bmp", 1},
        {"a/shot_camera1_SprfShapeImage2.bmp", 4},
        {"a/shot_camera1_SprfDiffuseReflectionImage.bmp", 2},
        {"a/shot_camera1_SprfGlossRatioImage.bmp", 5},
        {"a/shot_camera1_SprfShapeImage1.bmp", 3},
        {"a/camera2_b.bmp", 20},
        {"a/camera3P_1.bmp", 31},
        {"a/camera3P_0.bmp", 30},
        {"a/camera3N_0.bmp", 40},
        {"b/shot_camera1_SprfNormalImage.bmp", 106},
        {"b/shot_camera1_SprfGlossRatioImage.bmp", 105},
        {"b/shot_camera1_SprfDiffuseReflectionImage.bmp", 102},
        {"b/shot_camera1_SprfSpecularReflectionImage.bmp", 101},
        {"b/camera2_b.bmp", 120},
        {"b/camera3P_0.bmp", 130},
        {"b/camera3N_0.bmp", 140},
    };
    for (const auto& [relative, identity] : bmps) {
        writeIdentityBmp(tree, "rec/" + relative, identity);
    }
    // Sorts before the bmp by name, is handed over after it; 16-bit values.
    writeIdentityTiff16(tree, "rec/a/camera2_a.tiff", 3000);
    writeIdentityTiff16(tree, "rec/b/camera2_a.tiff", 4000);
}
