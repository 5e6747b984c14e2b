#include <gtest/gtest.h>

#include <string>

#include "archive/format/archive_names.hpp"
#include "platform/ansi_text.hpp"

namespace {

// Messages of the component mix this system's paths (UTF-8) with names
// quoted from the directory (ANSI text): neither kind may come out garbled.
TEST(ArchiveNames, MessagesShowPathsAndStoredNamesReadably) {
    struct Case {
        const char* Name;
        std::string Message;
        std::string Shown;
        bool Page1252Only = false;  // Windows converts with its own code page
    };
    const qarv::ArchiveNames names(1252);
    const Case cases[] = {
        {"a path outside ASCII stays as it is", "Could not create the file /tmp/J\xC3\xBCrgen/a.txt",
         "Could not create the file /tmp/J\xC3\xBCrgen/a.txt"},
        {"a stored name is converted", "File not found: Einf\xFChrung.txt", "File not found: Einf\xC3\xBChrung.txt",
         true},
        {"control characters are escaped", "bad \x07name", "bad \\x07name"},
        {"plain ASCII", "Stopped", "Stopped"},
    };
    for (const Case& c : cases) {
        if (!c.Page1252Only || !qarv::platform::SystemHasAnsiCodePage()) {
            EXPECT_EQ(names.ToShownMessage(c.Message), c.Shown) << c.Name;
        }
    }
}

}  // namespace
