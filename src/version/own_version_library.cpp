#include "version/own_version_library.hpp"

#include <span>

#include "version/pe_version_reader.hpp"
#include "version/version_block.hpp"

namespace qarv {
namespace {

std::uint32_t OwnSize(const std::string& fileName, std::uint32_t& handle) {
    handle = 0;
    return VersionBlockSize(ReadPeVersionResource(fileName));
}

bool OwnInfo(const std::string& fileName, std::uint32_t, std::uint32_t size, void* data) {
    // The file is read again, as version.dll does; should it have grown a
    // larger resource since the size was asked, the buffer is refused.
    return data != nullptr &&
           BuildVersionBlock(ReadPeVersionResource(fileName), std::span(static_cast<std::uint8_t*>(data), size));
}

bool OwnQuery(void* block, const std::string& subBlock, const void*& value, std::uint32_t& length) {
    const std::uint8_t* found = nullptr;
    if (block == nullptr || !QueryVersionBlock(static_cast<std::uint8_t*>(block), subBlock, found, length)) return false;
    value = found;
    return true;
}

}  // namespace

const platform::VersionLibrary& OwnVersionLibrary() noexcept {
    static constexpr platform::VersionLibrary library{&OwnSize, &OwnInfo, &OwnQuery};
    return library;
}

const platform::VersionLibrary& DefaultVersionLibrary() noexcept {
    if constexpr (platform::kSystemHasVersionLibrary) return *platform::SystemVersionLibrary();
    return OwnVersionLibrary();
}

}  // namespace qarv
