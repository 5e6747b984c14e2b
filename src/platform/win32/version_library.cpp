#include "platform/version_library.hpp"

#include <windows.h>

namespace qarv::platform {
namespace {

using SizeFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
using InfoFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);

// version.dll is loaded from System32 only: a setup program often runs from a
// Downloads folder, where a planted version.dll would otherwise be loaded.
class VersionDll {
public:
    VersionDll() {
        FModule = ::LoadLibraryExA("version.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!FModule) {
            // Systems without the System32 search flag: name the file by its full path.
            char system[MAX_PATH];
            const UINT n = ::GetSystemDirectoryA(system, MAX_PATH);
            if (n > 0 && n < MAX_PATH - 13) {
                const std::string path = std::string(system, n) + "\\version.dll";
                FModule = ::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
            }
        }
        if (!FModule) return;
        Size = Resolve<SizeFn>("GetFileVersionInfoSizeA");
        Info = Resolve<InfoFn>("GetFileVersionInfoA");
        Query = Resolve<QueryFn>("VerQueryValueA");
    }
    ~VersionDll() {
        if (FModule) ::FreeLibrary(FModule);
    }
    VersionDll(const VersionDll&) = delete;
    VersionDll& operator=(const VersionDll&) = delete;

    SizeFn Size = nullptr;
    InfoFn Info = nullptr;
    QueryFn Query = nullptr;

private:
    template <typename Fn>
    Fn Resolve(const char* name) const {
        // Through the generic function pointer type, which -Wcast-function-type accepts.
        return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(FModule, name)));
    }

    HMODULE FModule = nullptr;
};

const VersionDll& Dll() {
    static const VersionDll dll;
    return dll;
}

}  // namespace

std::uint32_t GetFileVersionInfoSizeA(const std::string& fileName, std::uint32_t& handle) {
    handle = 0;
    if (!Dll().Size) return 0;
    DWORD h = 0;
    const DWORD size = Dll().Size(fileName.c_str(), &h);
    handle = h;
    return size;
}

bool GetFileVersionInfoA(const std::string& fileName, std::uint32_t handle, std::uint32_t size, void* data) {
    return Dll().Info && Dll().Info(fileName.c_str(), handle, size, data) != FALSE;
}

bool VerQueryValueA(void* block, const std::string& subBlock, const void*& value, std::uint32_t& length) {
    if (!Dll().Query) return false;
    void* found = nullptr;
    UINT len = 0;
    if (!Dll().Query(block, subBlock.c_str(), &found, &len)) return false;
    value = found;
    length = len;
    return true;
}

}  // namespace qarv::platform
