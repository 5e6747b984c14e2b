#pragma once
// What a fixture's resource script says, read from the script itself, so
// that the tests expect exactly what the fixture was built from.
#include <map>
#include <string>
#include <vector>

#include "version/version_info_reader.hpp"

namespace qarv::test {

struct RcScript {
    std::string FileVersion;     // FILEVERSION 1,2,0,15 as "1.2.0.15"; empty without a VERSIONINFO
    std::string ProductVersion;  // PRODUCTVERSION, the same way
    // The string tables by their block names as written ("041904e3"), each
    // key as written to its text without the terminating "\0".
    std::map<std::string, std::map<std::string, std::string>> Tables;
    // VALUE "Translation", language, code page, ...
    std::vector<Translation> Translations;

    // The table named by `translation`, the name matched without regard to
    // letter case; empty when the script has none.
    [[nodiscard]] std::map<std::string, std::string> TableFor(const Translation& translation) const;
};

// Reads the script at `path` (UTF-8, one statement per line); fails the
// calling test when it cannot be opened.
[[nodiscard]] RcScript ReadRcScript(const std::string& path);

}  // namespace qarv::test
