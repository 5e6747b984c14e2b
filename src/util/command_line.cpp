/*
 * Splits a Windows command line into arguments and writes arguments back as one text. Splitting
 * first drops the program's name, then scans the rest once, taking each run of backslashes
 * together with what follows it. Quoting applies the same rules in reverse, so joined arguments
 * placed after a program's name split into the same list.
 */
#include "util/command_line.hpp"

namespace qarv {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string_view CommandLineTail(std::string_view commandLine) {
    std::size_t at = 0;
    // The program's name: quotes only group, they never escape.
    if (at < commandLine.size() && commandLine[at] == '"') {
        // Without a closing quote the whole line counts as the name and the tail is empty.
        const std::size_t end = commandLine.find('"', at + 1);
        at = end == std::string_view::npos ? commandLine.size() : end + 1;
    }
    while (at < commandLine.size() && !IsBlank(commandLine[at])) ++at;
    while (at < commandLine.size() && IsBlank(commandLine[at])) ++at;
    return commandLine.substr(at);
}

std::vector<std::string> SplitCommandLine(std::string_view wholeLine) {
    const std::string_view commandLine = CommandLineTail(wholeLine);
    std::size_t at = 0;
    std::vector<std::string> arguments;
    for (;;) {
        while (at < commandLine.size() && IsBlank(commandLine[at])) ++at;
        if (at >= commandLine.size()) break;
        std::string argument;
        bool quoted = false;
        while (at < commandLine.size() && (quoted || !IsBlank(commandLine[at]))) {
            std::size_t backslashes = 0;
            while (at < commandLine.size() && commandLine[at] == '\\') {
                ++backslashes;
                ++at;
            }
            if (at < commandLine.size() && commandLine[at] == '"') {
                // 2n backslashes and a quote: n backslashes, the quote groups;
                // 2n+1: n backslashes and a literal quote.
                argument.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    argument += '"';
                } else if (quoted && at + 1 < commandLine.size() && commandLine[at + 1] == '"') {
                    // A doubled quote inside quotes is one literal quote.
                    argument += '"';
                    ++at;
                } else {
                    quoted = !quoted;
                }
                ++at;
            } else {
                argument.append(backslashes, '\\');
                // After a run of backslashes the next character waits for another pass, since it
                // may be a blank that ends the argument.
                if (backslashes == 0) argument += commandLine[at++];
            }
        }
        // Reached even when nothing was stored: a bare pair of quotes gives an empty argument.
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::string QuoteArgument(std::string_view argument) {
    // An empty argument needs quotes, or it would vanish when split.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos) return std::string(argument);
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            // Held back until the next character shows how many to write: one before a quote
            // becomes three, read back as one backslash and a literal quote.
            ++backslashes;
            continue;
        }
        // Backslashes count double only before a quote.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote follows: the backslashes before it double.
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

std::string JoinArguments(const std::vector<std::string>& arguments) {
    std::string joined;
    for (const std::string& argument : arguments) {
        // Empty only before the first argument, since even an empty one is written as two quotes.
        if (!joined.empty()) joined += ' ';
        joined += QuoteArgument(argument);
    }
    return joined;
}

}  // namespace qarv
