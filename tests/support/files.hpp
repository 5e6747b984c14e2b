#pragma once
// Whole files in and out, and what a folder holds: the tests set up their
// inputs and check their outputs with these.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qarv::test {

using Bytes = std::vector<std::uint8_t>;

[[nodiscard]] Bytes Text(std::string_view text);

// A path written with '\' in a test, in this platform's form.
[[nodiscard]] std::string NativePath(std::string path);

// The file's bytes; empty when it cannot be read, which the caller's
// comparison then reports.
[[nodiscard]] Bytes ReadAll(const std::filesystem::path& path);
[[nodiscard]] std::string ReadText(const std::filesystem::path& path);

// Replaces the file, creating its folder first; a failure fails the test.
void WriteAll(const std::filesystem::path& path, const Bytes& data);
void WriteAll(const std::filesystem::path& path, std::string_view data);

// The smallest program `create --sfx` takes for a Linux loader (MinimalElf).
void WriteStandInLinuxLoader(const std::filesystem::path& path);

// The names in a folder, sorted, as UTF-8; empty when there is no such folder.
[[nodiscard]] std::vector<std::string> Listing(const std::filesystem::path& folder);

}  // namespace qarv::test
