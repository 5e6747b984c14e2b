#include "support/scratch_dir.hpp"

#include <cctype>
#include <cstdio>
#include <random>

#include "support/files.hpp"

namespace qarv::test {

namespace fs = std::filesystem;

namespace {

// The running test's name as part of a file name: a parameterised test's
// '/' (and anything else a file system may refuse) becomes '_', and it stays
// short enough for Windows paths below it.
std::string TestPart() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info == nullptr ? "test" : info->name();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    return name.substr(0, 60);
}

}  // namespace

ScratchDir::ScratchDir() {
    std::random_device device;
    const fs::path temp = fs::temp_directory_path();
    const std::string test = TestPart();
    for (;;) {
        char suffix[9];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(device()));
        FPath = temp / ("qarv-" + test + "-" + suffix);
        if (fs::create_directory(FPath)) break;  // throws when the folder cannot be made at all
    }
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(FPath, ignored);
}

std::vector<std::string> ScratchTest::Listing() const { return test::Listing(Dir); }

std::vector<std::string> ScratchTest::Listing(const fs::path& folder) const { return test::Listing(folder); }

}  // namespace qarv::test
