#include "platform/version_library.hpp"

// No version.dll here: our own PE reader is the system's version library.
namespace qarv::platform {

std::uint32_t GetFileVersionInfoSizeA(const std::string& fileName, std::uint32_t& handle) {
    return OwnVersionLibrary().GetFileVersionInfoSizeA(fileName, handle);
}

bool GetFileVersionInfoA(const std::string& fileName, std::uint32_t handle, std::uint32_t size, void* data) {
    return OwnVersionLibrary().GetFileVersionInfoA(fileName, handle, size, data);
}

bool VerQueryValueA(void* block, const std::string& subBlock, const void*& value, std::uint32_t& length) {
    return OwnVersionLibrary().VerQueryValueA(block, subBlock, value, length);
}

}  // namespace qarv::platform
