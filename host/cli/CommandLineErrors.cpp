/*
 * Turns a command line that CLI11 cannot use into a single message that names the command and ends
 * with a pointer to its help. unknownWordMessage walks the raw arguments before any parsing. Words
 * before the first non-option word must be program options, and that word must name a command.
 * Option words after it must belong to that command. A miss yields a message with a hint from
 * closestMatch, and when every word is known it goes on to look for a camera in ROOT's place.
 * parseErrorMessage handles errors that the parser raised later, finding the command again from
 * the same arguments.
 */
#include "cli/CommandLineErrors.h"

#include "ParameterString.h"
#include "console/ClosestMatch.h"
#include "recording/CameraNames.h"

#include <algorithm>
#include <cctype>

namespace folderfeed {

namespace {

// A word is an option when it starts with a dash and what follows is not only digits and dots. So
// "-" and "-0.5" count as values, while "-v" and "--camera" count as options.
bool isOptionWord(const std::string& word) {
    if (word.size() < 2 || word[0] != '-') {
        return false;
    }
    // "-1" is a value (a bad one, which the option's own check reports).
    return !std::all_of(word.begin() + 1, word.end(),
                        [](unsigned char c) { return std::isdigit(c) != 0 || c == '.'; });
}

// Lists every spelling of app's options with their dashes, long ones as "--name" and short ones as
// "-n". These can then be compared with typed words and offered as suggestions.
std::vector<std::string> optionNamesOf(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_lnames()) {
            names.push_back("--" + name);
        }
        for (const std::string& name : option->get_snames()) {
            names.push_back("-" + name);
        }
    }
    return names;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// "replay": the first word that is not an option, if it names a command.
const CLI::App* commandIn(const CLI::App& app, const std::vector<std::string>& arguments) {
    // Only the first word that is no option is compared with the command names. In "folderfeed
    // ROOT replay" the result is null, because a later word is never taken as the command.
    for (const std::string& word : arguments) {
        if (!isOptionWord(word)) {
            for (const CLI::App* command : app.get_subcommands({})) {
                if (command->get_name() == word) {
                    return command;
                }
            }
            return nullptr;
        }
    }
    return nullptr;
}

// Starts with a semicolon so it can be appended to any message; a null command points to the
// program's own help.
std::string seeHelp(const CLI::App* command) {
    return command != nullptr ? "; see folderfeed " + command->get_name() + " --help"
                              : "; see folderfeed --help";
}

// Empty when closestMatch finds nothing near enough, so callers can append it without a check.
std::string didYouMean(const std::string& word, const std::vector<std::string>& candidates) {
    const std::optional<std::string> match = closestMatch(word, candidates);
    return match ? " (did you mean '" + *match + "'?)" : "";
}

// name must be a long spelling with its dashes. A short spelling or an unknown name gives false.
bool takesValue(const CLI::App& command, const std::string& name) {
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& optionName : option->get_lnames()) {
            if ("--" + optionName == name) {
                return option->get_items_expected_min() > 0;
            }
        }
    }
    return false;
}

// "folderfeed replay ROOT camera2": the camera given where only the root
// goes, as scripts/replay.sh takes it. The second word that is no option
// and no option's value, when it names a camera.
std::optional<std::string> cameraWithoutOption(const CLI::App& command,
                                               const std::vector<std::string>& words) {
    // Only replay and inspect are checked; any other command gets no message from here.
    if (command.get_name() != "replay" && command.get_name() != "inspect") {
        return std::nullopt;
    }
    int positional = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Whatever follows "--" is values only, so nothing after it is judged.
        if (word == "--") {
            return std::nullopt;
        }
        if (isOptionWord(word)) {
            // A separate value is skipped so that it is not counted as positional. In "ROOT
            // --param P camera2" only ROOT and camera2 are counted, which makes camera2 the
            // second. With "--param=P" the value sits inside the word and nothing is skipped.
            if (word.find('=') == std::string::npos && takesValue(command, word)) {
                ++i;
            }
            continue;
        }
        // The first positional is ROOT. The second is reported only when meantCamera recognises
        // it, and the message uses the camera name that meantCamera returns rather than the typed
        // word.
        if (++positional == 2 && meantCamera(word)) {
            const std::string camera = *meantCamera(word);
            return "folderfeed " + command.get_name() + ": '" + word +
                   "' stands where only the recording's root folder goes; give the camera as "
                   "--camera " +
                   camera + seeHelp(&command);
        }
    }
    return std::nullopt;
}

// "replay ROOT --param ...": the words taken as ROOT (a script's stray word,
// a parameter string split at a blank) are named, so that it shows what was
// counted as the recording's folder.
std::optional<std::string> rootWithParamMessage(const CLI::App& command,
                                                const CLI::ParseError& error) {
    // get_option_no_throw gives null instead of throwing when the command lacks the option, so
    // such commands fall through to the generic message.
    const CLI::Option* root = command.get_option_no_throw("ROOT");
    const CLI::Option* param = command.get_option_no_throw("--param");
    if (dynamic_cast<const CLI::ExcludesError*>(&error) == nullptr || root == nullptr ||
        param == nullptr || root->count() == 0 || param->count() == 0) {
        return std::nullopt;
    }
    // Only the first --param value is parsed. If it is complete, it already names a folder;
    // otherwise the message spells out where the folder belongs.
    const bool paramHasRoot = parseParameterString(param->results().front()).complete();
    return "folderfeed " + command.get_name() + ": '" + root->results().front() +
           "' was taken as ROOT, the recording's folder, but " +
           (paramHasRoot ? "--param gives the folder too (its fourth field)"
                         : "--param is given too, which carries the folder as its fourth field "
                           "(camera,field2,number,root)") +
           "; give ROOT and --camera, or --param alone" + seeHelp(&command);
}

} // namespace

std::optional<std::string> unknownWordMessage(const CLI::App& app,
                                              const std::vector<std::string>& arguments) {
    std::vector<std::string> commandNames;
    for (const CLI::App* command : app.get_subcommands({})) {
        commandNames.push_back(command->get_name());
    }
    const std::vector<std::string> programOptions = optionNamesOf(app);
    const CLI::App* command = nullptr;
    std::vector<std::string> commandWords;
    for (const std::string& word : arguments) {
        // Words are kept before the "--" test, so the camera check also sees "--" and stops there.
        if (command != nullptr) {
            commandWords.push_back(word);
        }
        if (word == "--") {
            break; // only values follow
        }
        // The part before any "=" is the name, so "--camera=x" is looked up as "--camera". A word
        // without "=" stays whole, since find gives npos.
        const std::string name = word.substr(0, word.find('='));
        if (command == nullptr) {
            if (!isOptionWord(word)) {
                // Everything before this word was a program option; this first non-option word
                // must name a command.
                command = commandIn(app, {word});
                if (command == nullptr) {
                    return "folderfeed: unknown command '" + word + "'" +
                           didYouMean(word, commandNames) + seeHelp(nullptr);
                }
            } else if (!contains(programOptions, name)) {
                // An unknown program option that some command has was probably put before the
                // command's name. For "folderfeed --camera x replay" the user is told to move it
                // instead of being offered a near spelling.
                const bool commandsOption = std::any_of(
                    commandNames.begin(), commandNames.end(), [&app, &name](const std::string& c) {
                        return contains(optionNamesOf(*app.get_subcommand(c)), name);
                    });
                return "folderfeed: unknown option '" + name + "'" +
                       (commandsOption ? " before the command; put it after the command's name"
                                       : didYouMean(name, programOptions)) +
                       seeHelp(nullptr);
            }
            continue;
        }
        // Non-option words after the command, such as ROOT or option values, are not checked here.
        if (isOptionWord(word)) {
            const std::vector<std::string> known = optionNamesOf(*command);
            if (!contains(known, name)) {
                return "folderfeed " + command->get_name() + ": unknown option '" + name + "'" +
                       didYouMean(name, known) + seeHelp(command);
            }
        }
    }
    // The camera check runs only after every word proved known; with no command word at all,
    // nothing is reported here.
    if (command != nullptr) {
        return cameraWithoutOption(*command, commandWords);
    }
    return std::nullopt;
}

std::string parseErrorMessage(const CLI::App& app, const std::vector<std::string>& arguments,
                              const CLI::ParseError& error) {
    const CLI::App* command = commandIn(app, arguments);
    if (command == nullptr) {
        // Unknown words are reported before parsing, so only the command
        // itself can be missing here.
        return "folderfeed: a subcommand is required: replay, inspect or sample" + seeHelp(nullptr);
    }
    // The ROOT-with-param case is tried first; any other error is CLI11's own text, prefixed by
    // the command's name.
    if (const std::optional<std::string> message = rootWithParamMessage(*command, error)) {
        return *message;
    }
    return "folderfeed " + command->get_name() + ": " + error.what() + seeHelp(command);
}

} // namespace folderfeed
