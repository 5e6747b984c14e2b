#pragma once
// A folder of the test's own: fresh and empty under the system's temporary
// folder, named after the running test with a random part, so that tests
// running side by side (and other build trees) never share one; removed
// with everything in it afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qarv::test {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    [[nodiscard]] const std::filesystem::path& Path() const noexcept { return FPath; }
    [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& name) const { return FPath / name; }

private:
    std::filesystem::path FPath;
};

// A test with a scratch folder: Dir.
class ScratchTest : public ::testing::Test {
protected:
    [[nodiscard]] std::string PathOf(const std::string& name) const { return (Dir / name).string(); }
    // The names in Dir (or in `folder`), sorted.
    [[nodiscard]] std::vector<std::string> Listing() const;
    [[nodiscard]] std::vector<std::string> Listing(const std::filesystem::path& folder) const;

    ScratchDir Scratch;
    const std::filesystem::path Dir = Scratch.Path();
};

}  // namespace qarv::test
