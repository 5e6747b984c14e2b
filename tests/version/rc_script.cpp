/*
 * Reads a resource script line by line and collects its version numbers, string tables and
 * translations as the expected values for tests. ReadRcScript picks the statement by a line's
 * first word and keeps a stack of the open blocks' names, which tells it which table a VALUE
 * belongs to. The small helpers take the quoted strings and the numbers out of a single line.
 * Table names are stored as written, and TableFor evens out their letter case only when a table is
 * looked up.
 */
#include "rc_script.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace qarv::test {
namespace {

std::string Upper(std::string s) {
    // The parameter is an unsigned char because toupper is undefined for negative values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The quoted strings of a line, in order; "\0" at a string's end is dropped.
std::vector<std::string> QuotedStrings(const std::string& line) {
    std::vector<std::string> strings;
    for (std::size_t open = line.find('"'); open != std::string::npos; open = line.find('"', open)) {
        const std::size_t close = line.find('"', open + 1);
        if (close == std::string::npos) break;
        std::string text = line.substr(open + 1, close - open - 1);
        // This is the script's own escape, a backslash and a zero digit, not a zero byte.
        if (text.ends_with("\\0")) text.resize(text.size() - 2);
        strings.push_back(std::move(text));
        // Going on behind the closing quote keeps it from being taken for the next opening one.
        open = close + 1;
    }
    return strings;
}

// The comma-separated numbers after the first word or the last quoted string.
std::vector<unsigned long> Numbers(const std::string& line) {
    const std::size_t quote = line.rfind('"');
    std::string rest = line.substr(quote == std::string::npos ? line.find_first_of(" \t") : quote + 1);
    std::replace(rest.begin(), rest.end(), ',', ' ');
    std::istringstream in(rest);
    std::vector<unsigned long> numbers;
    // Base 0 lets the prefix decide, so 0x409 gives 1033 and 1252 stays decimal.
    for (std::string word; in >> word;) numbers.push_back(std::stoul(word, nullptr, 0));
    return numbers;
}

std::string Dotted(const std::string& line) {
    std::string dotted;
    for (const unsigned long part : Numbers(line)) {
        if (!dotted.empty()) dotted += '.';
        dotted += std::to_string(part);
    }
    return dotted;
}

}  // namespace

std::map<std::string, std::string> RcScript::TableFor(const Translation& translation) const {
    // Only the script's name is capitalised, so the match relies on Key() giving capitals.
    for (const auto& [name, table] : Tables)
        if (Upper(name) == translation.Key()) return table;
    return {};
}

RcScript ReadRcScript(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot open " << path;
    RcScript script;
    std::vector<std::string> blocks;  // the BLOCK names around the current line
    std::string pending;              // named by the last BLOCK, opened by the next BEGIN
    for (std::string line; std::getline(in, line);) {
        // On a blank line the search gives npos, which erases the whole line.
        line.erase(0, line.find_first_not_of(" \t"));
        // The \r ends a word too, so BEGIN is recognised in files with CRLF line ends.
        const std::string word = line.substr(0, line.find_first_of(" \t\r"));
        if (word == "FILEVERSION") script.FileVersion = Dotted(line);
        else if (word == "PRODUCTVERSION") script.ProductVersion = Dotted(line);
        else if (word == "BLOCK") pending = QuotedStrings(line).at(0);
        else if (word == "BEGIN") blocks.push_back(std::exchange(pending, {}));
        else if (word == "END" && !blocks.empty()) blocks.pop_back();
        else if (word == "VALUE" && blocks.size() == 3 && blocks[1] == "StringFileInfo") {
            // The outermost BEGIN has no BLOCK before it and pushes an empty name, so the stack
            // here is "", "StringFileInfo", "040904e4".
            const std::vector<std::string> strings = QuotedStrings(line);
            script.Tables[blocks[2]][strings.at(0)] = strings.at(1);
        } else if (word == "VALUE" && QuotedStrings(line).at(0) == "Translation") {
            const std::vector<unsigned long> numbers = Numbers(line);
            // Numbers are taken in pairs, and an odd last one is dropped.
            for (std::size_t i = 0; i + 1 < numbers.size(); i += 2)
                script.Translations.push_back(
                    {static_cast<std::uint16_t>(numbers[i]), static_cast<std::uint16_t>(numbers[i + 1])});
        }
    }
    return script;
}

}  // namespace qarv::test
