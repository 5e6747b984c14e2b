// Any file is either a PE file with version information or one without: the
// reader must never read outside the input or its block, never hang, and
// hand out values that lie inside the block. An input that does not start
// with "MZ" is also taken as a version resource on its own, which reaches the
// block walk without a PE file around it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "platform/byte_source.hpp"
#include "version/TVersionInfo.hpp"
#include "version/pe_version_reader.hpp"
#include "version/version_block.hpp"
#include "version/version_info_reader.hpp"
#include "version/own_version_library.hpp"
#include "fuzz_check.hpp"

namespace {

using qarv::fuzz::Check;

void Exercise(std::span<const std::uint8_t> resource) {
    const std::uint32_t size = qarv::VersionBlockSize(resource);
    if (size == 0) return;
    std::vector<std::uint8_t> block(size);
    Check(qarv::BuildVersionBlock(resource, block));

    // Every table the file names, besides the default one.
    std::vector<std::string> tables = {"040904E4"};
    const std::uint8_t* value = nullptr;
    std::uint32_t length = 0;
    if (qarv::QueryVersionBlock(block.data(), "\\VarFileInfo\\Translation", value, length)) {
        Check(value >= block.data() && value + length <= block.data() + block.size());
        for (std::uint32_t i = 0; i + 4 <= length && tables.size() < 8; i += 4) {
            char name[9];
            std::snprintf(name, sizeof name, "%02X%02X%02X%02X", value[i + 1], value[i], value[i + 3], value[i + 2]);
            tables.emplace_back(name);
        }
    }
    for (const std::string& table : tables) {
        for (const char* key : {"CompanyName", "ProductVersion", "Comments"}) {
            if (!qarv::QueryVersionBlock(block.data(), "\\StringFileInfo\\" + table + "\\" + key, value, length))
                continue;
            // A text node's value is a UTF-8 copy that counts its zero byte; a binary one is as stored.
            Check(value >= block.data() && value + length <= block.data() + block.size());
        }
    }
    qarv::TVersionInfo info;
    qarv::FillVersionInfo(qarv::OwnVersionLibrary(), block, qarv::TLanguage::lnUSEnglish,
                          qarv::TCharacterSet::csMultilingual, info);
    Check(info.FileVersion.empty() == info.FileOS.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    qarv::platform::MemorySource source(input);
    const std::vector<std::uint8_t> resource = qarv::ReadPeVersionResource(source);
    Check(resource.size() <= qarv::kMaxVersionResourceBytes && resource.size() <= size);
    Exercise(resource);
    if (size < 2 || data[0] != 'M' || data[1] != 'Z') Exercise(input);
    return 0;
}
