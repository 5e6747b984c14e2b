/*
 * Reads and writes whole files in binary mode, so that line ends and zero bytes pass unchanged. A
 * read that cannot open its file gives an empty result, while a failed write is reported to the
 * running test.
 */
#include "support/files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "support/elf_image.hpp"
#include "util/paths.hpp"

namespace qarv::test {

namespace fs = std::filesystem;

std::string NativePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', PathDelim);
    return path;
}

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, std::string_view data) {
    if (path.has_parent_path()) {
        // The error is dropped here because a folder that could not be made shows up below, when
        // the stream fails to open.
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Closing comes before the check: it flushes the buffer, and a disk that fills up may show
    // only then.
    out.close();
    if (!out) ADD_FAILURE() << "cannot write " << path.string();
}

void WriteAll(const fs::path& path, const Bytes& data) {
    WriteAll(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        // UTF-8 whatever the platform's narrow encoding is. The copy goes character by character
        // because std::string does not take char8_t text.
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void WriteStandInLinuxLoader(const std::filesystem::path& path) {
    WriteAll(path, MinimalElf());
}

}  // namespace qarv::test
