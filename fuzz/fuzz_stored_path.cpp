// Arbitrary bytes as a stored path of a medium that keeps its folders. A
// path the rule passes must name a place below the extraction folder, with
// plain parts only, on either system's delimiter; a refused one must say why.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "archive/format/stored_path.hpp"
#include "fuzz_check.hpp"

namespace {

using qarv::fuzz::Check;

// Every part between `delimiter`s is a plain name.
void CheckPlainParts(std::string_view below, char delimiter) {
    std::size_t parts = 0;
    for (std::size_t start = 0;;) {
        const std::size_t end = below.find(delimiter, start);
        const std::string_view part = below.substr(start, end == std::string_view::npos ? end : end - start);
        Check(!part.empty() && part != "." && part != "..");
        Check(part.find_first_of(std::string_view(":\\/\0", 4)) == std::string_view::npos);
        Check(part.back() != '.' && part.back() != ' ');
        ++parts;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    Check(parts <= qarv::kMaxStoredPathParts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    const qarv::StoredPathFault fault = qarv::CheckStoredPath(path);
    if (fault != qarv::StoredPathFault::None) {
        Check(!qarv::StoredPathFaultText(fault).empty());
        return 0;
    }
    for (const char delimiter : {'/', '\\'}) {
        const std::string below = qarv::StoredPathBelowFolder(path, delimiter);
        Check(below.size() == path.size() && below.size() <= qarv::kMaxStoredPathLength);
        CheckPlainParts(below, delimiter);
        const std::string_view folders = qarv::StoredPathFolders(below, delimiter);
        Check(folders.empty() || (below.starts_with(folders) && below[folders.size()] == delimiter));
    }
    // Below a folder, as this system joins and normalises paths: still inside it.
    const std::filesystem::path base("/extract/here");
    const std::string inside = (base / qarv::StoredPathBelowFolder(path, '/')).lexically_normal().generic_string();
    Check(inside.starts_with("/extract/here/"));
    return 0;
}
