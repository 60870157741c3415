#pragma once

#include "ProgramRun.h"

#include <map>
#include <string>
#include <vector>

// The built folderfeed program, run as a user runs it.
inline ProgramResult folderfeed(const std::vector<std::string>& arguments) {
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
