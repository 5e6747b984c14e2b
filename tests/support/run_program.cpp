/*
 * Quotes a word for sh: it's becomes 'it'\''s', as a single quote cannot stand inside single
 * quotes.
 */
#include "support/run_program.hpp"

namespace qarv::test {

std::string ShellQuote(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace qarv::test
