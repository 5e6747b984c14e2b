#include "platform/version_library.hpp"

#include <windows.h>

#include "platform/win32/system_library.hpp"

namespace qarv::platform {
namespace {

using SizeFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
using InfoFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);

// Loaded on first use, from System32 only: a setup program often runs from a
// Downloads folder, where a planted version.dll would otherwise be loaded.
struct VersionDll {
    HMODULE Module = LoadSystemLibrary("version.dll");
    SizeFn Size = SystemFunction<SizeFn>(Module, "GetFileVersionInfoSizeA");
    InfoFn Info = SystemFunction<InfoFn>(Module, "GetFileVersionInfoA");
    QueryFn Query = SystemFunction<QueryFn>(Module, "VerQueryValueA");
};

const VersionDll& Dll() {
    static const VersionDll dll;
    return dll;
}

std::uint32_t Size(const std::string& fileName, std::uint32_t& handle) {
    handle = 0;
    if (!Dll().Size) return 0;
    DWORD h = 0;
    const DWORD size = Dll().Size(fileName.c_str(), &h);
    handle = h;
    return size;
}

bool Info(const std::string& fileName, std::uint32_t handle, std::uint32_t size, void* data) {
    return Dll().Info && Dll().Info(fileName.c_str(), handle, size, data) != FALSE;
}

bool Query(void* block, const std::string& subBlock, const void*& value, std::uint32_t& length) {
    if (!Dll().Query) return false;
    void* found = nullptr;
    UINT len = 0;
    if (!Dll().Query(block, subBlock.c_str(), &found, &len)) return false;
    value = found;
    length = len;
    return true;
}

}  // namespace

const VersionLibrary* SystemVersionLibrary() noexcept {
    static constexpr VersionLibrary library{&Size, &Info, &Query};
    return &library;
}

}  // namespace qarv::platform
