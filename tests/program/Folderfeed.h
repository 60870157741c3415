#pragma once

#include "support/ProgramRun.h"
#include "support/TempTree.h"

#include <map>
#include <string>
#include <vector>

// The built folderfeed program, run as a user runs it.
inline ProgramResult runFolderfeed(const std::vector<std::string>& arguments) {
    return runProgram(FOLDERFEED_PROGRAM_PATH, arguments);
}

// The lines of text that begin with prefix, in order.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix);

// Test tables write paths that exist only in the test's temp folder as
// placeholders ("ROOT", "TREE", ...): text with every placeholder replaced
// by its path, and the same for each of a list of arguments.
using Placeholders = std::map<std::string, std::string>;
std::string substituted(std::string text, const Placeholders& placeholders);
std::vector<std::string> substituted(const std::vector<std::string>& arguments,
                                     const Placeholders& placeholders);

// The last page of the contact sheet sheetPath ("DIR/NAME.png") of pages
// pages: the file itself for one page, DIR/NAME-003.png for the third of three.
std::string lastSheetPage(const std::string& sheetPath, int pages);

// A recording ("rec") of two capture folders with every camera's files, names shuffled against the
// order in which they are handed over. "b" holds four "camera1" kinds only,
// so the pass-count rule hands over two of them.
void writeRecording(const TempTree& tree);
