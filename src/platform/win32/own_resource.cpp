/*
 * Looks up a resource of the running executable by numeric type and id; empty if absent.
 */
#include "platform/own_resource.hpp"

#include <windows.h>

namespace qarv::platform {

std::span<const std::uint8_t> OwnResourceData(std::uint16_t type, std::uint16_t id) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(nullptr, found);
    const DWORD size = SizeofResource(nullptr, found);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) return {};
    // A view into the mapped module: nothing is copied, and nothing needs freeing.
    return {static_cast<const std::uint8_t*>(data), size};
}

}  // namespace qarv::platform
