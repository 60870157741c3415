/*
 * Runs folderfeed's --help for each command and compares it with the tables in the program's page.
 * Page sections are found by "## " and "### " headings; an option row starts "| `-", its first
 * cell holding the long option names and its second the default. Help option lines are recognised
 * by their indentation, with deeper-indented lines joined onto them. Both sides must list the same
 * option names and exit statuses, and every documented default must appear in the help as
 * "(default: X)". A separate test checks the --version output.
 */
#include "program/Folderfeed.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The program's page (docs/program.md) and the program's help must say the
// same: the options of each command, their defaults and the exit statuses.

namespace {

std::vector<std::string> pageLines() {
    // If the page cannot be opened, getline fails at once and the result is empty, so every
    // section is empty too.
    std::ifstream file(FOLDERFEED_PROGRAM_PAGE_PATH);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The lines below the heading that begins with heading, up to the next heading.
std::vector<std::string> pageSection(const std::string& heading) {
    const std::vector<std::string> lines = pageLines();
    std::vector<std::string> section;
    bool inside = false;
    for (const std::string& line : lines) {
        const bool isHeading = line.rfind("## ", 0) == 0 || line.rfind("### ", 0) == 0;
        if (isHeading) {
            inside = line.rfind(heading, 0) == 0;
            continue;
        }
        if (inside) {
            section.push_back(line);
        }
    }
    return section;
}

std::vector<std::string> tableCells(const std::string& row) {
    std::vector<std::string> cells;
    // Drops the leading '|' and splits on the rest, so "| `--x` | 5 | text |" gives "`--x`", "5"
    // and "text". A cell of spaces only becomes an empty string.
    std::istringstream stream(row.substr(1));
    for (std::string cell; std::getline(stream, cell, '|');) {
        const std::size_t first = cell.find_first_not_of(' ');
        cells.push_back(first == std::string::npos
                            ? std::string()
                            : cell.substr(first, cell.find_last_not_of(' ') - first + 1));
    }
    return cells;
}

std::set<std::string> optionNamesIn(const std::string& text) {
    std::set<std::string> names;
    // Only long names match, and only those starting with a lowercase letter, so "`-s`, `--save
    // DIR`" yields just "--save".
    const std::regex option("--[a-z][a-z-]*");
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) {
        names.insert(it->str());
    }
    return names;
}

struct DocumentedOption {
    std::set<std::string> names;
    // The row's second cell; when it is empty, the option is compared by name only.
    std::string defaultText;
};

std::vector<DocumentedOption> pageOptionsOf(const std::string& command) {
    std::vector<DocumentedOption> options;
    // The trailing space makes "replay" match only that command's heading and not a longer name
    // that begins with it.
    for (const std::string& line : pageSection("## `folderfeed " + command + " ")) {
        if (line.rfind("| `-", 0) == 0) {
            const std::vector<std::string> cells = tableCells(line);
            options.push_back({optionNamesIn(cells.at(0)), cells.at(1)});
        }
    }
    return options;
}

// Each option's line and description in the help, by name.
std::map<std::string, std::string> helpOptionsOf(const std::string& help) {
    std::map<std::string, std::string> options;
    // Two spaces, an optional short form written directly before the long name, then the long
    // name: "  -q,--quiet" is keyed "--quiet". A line of four or more spaces continues the current
    // option, and any other line ends it.
    const std::regex optionLine("^  (?:-[a-z],)?(--[a-z][a-z-]*)");
    std::string current;
    std::istringstream stream(help);
    for (std::string line; std::getline(stream, line);) {
        std::smatch match;
        if (std::regex_search(line, match, optionLine)) {
            current = match[1];
            options[current] = line;
        } else if (!current.empty() && line.rfind("    ", 0) == 0) {
            options[current] += " " + line.substr(line.find_first_not_of(' '));
        } else {
            current.clear();
        }
    }
    // Removed from the help's list so they take no part in the comparison with the page's table.
    options.erase("--help");
    options.erase("--help-all");
    return options;
}

std::set<int> helpExitStatusesOf(const std::string& help) {
    std::set<int> statuses;
    // Without the heading, the set is empty and must then equal the page's set. Every later line
    // of two spaces, digits and a space is counted as a status.
    const std::size_t start = help.find("Exit statuses:\n");
    if (start == std::string::npos) {
        return statuses;
    }
    std::istringstream stream(help.substr(start));
    const std::regex statusLine("^  ([0-9]+) ");
    for (std::string line; std::getline(stream, line);) {
        std::smatch match;
        if (std::regex_search(line, match, statusLine)) {
            statuses.insert(std::stoi(match[1]));
        }
    }
    return statuses;
}

std::set<int> pageExitStatusesOf(const std::string& command) {
    std::set<int> statuses;
    for (const std::string& line : pageSection("## Exit statuses")) {
        // A status row looks like "| 2 | …", with a digit as its third character. The status
        // counts for a command whenever the third cell contains the command's name anywhere.
        if (line.size() > 2 && line[0] == '|' &&
            std::isdigit(static_cast<unsigned char>(line[2]))) {
            const std::vector<std::string> cells = tableCells(line);
            if (cells.at(2).find(command) != std::string::npos) {
                statuses.insert(std::stoi(cells.at(0)));
            }
        }
    }
    return statuses;
}

class DocumentedCommand : public testing::TestWithParam<std::string> {};

TEST_P(DocumentedCommand, helpListsTheReadmesOptionsDefaultsAndExitStatuses) {
    const std::string& command = GetParam();
    const ProgramResult help = runFolderfeed({command, "--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    const std::map<std::string, std::string> helpOptions = helpOptionsOf(help.out);
    const std::vector<DocumentedOption> pageOptions = pageOptionsOf(command);
    ASSERT_FALSE(pageOptions.empty()) << "no options table for " << command << " in docs/program.md";

    std::set<std::string> inHelp;
    for (const auto& entry : helpOptions) {
        inHelp.insert(entry.first);
    }
    std::set<std::string> inReadme;
    for (const DocumentedOption& option : pageOptions) {
        inReadme.insert(option.names.begin(), option.names.end());
        if (option.defaultText.empty()) {
            continue;
        }
        for (const std::string& name : option.names) {
            // Only options with a documented default need a help entry here. The names are
            // compared as whole sets afterwards, so an option missing from either side still
            // fails.
            ASSERT_EQ(helpOptions.count(name), 1u) << name;
            EXPECT_NE(helpOptions.at(name).find("(default: " + option.defaultText + ")"),
                      std::string::npos)
                << name << ": docs/program.md gives the default '" << option.defaultText
                << "', the help says\n"
                << helpOptions.at(name);
        }
    }
    EXPECT_EQ(inHelp, inReadme) << help.out;
    EXPECT_EQ(helpExitStatusesOf(help.out), pageExitStatusesOf(command)) << help.out;
}

INSTANTIATE_TEST_SUITE_P(Commands, DocumentedCommand,
                         testing::Values("replay", "inspect", "sample"));

TEST(ProgramVersion, isPrintedByVersion) {
    const ProgramResult result = runFolderfeed({"--version"});
    EXPECT_EQ(result.status, 0) << result.err;
    // String-literal concatenation, so FOLDERFEED_VERSION must expand to a string literal for this
    // to compile.
    EXPECT_EQ(result.out, "folderfeed " FOLDERFEED_VERSION "\n");
}

} // namespace
