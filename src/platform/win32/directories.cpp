#include "platform/directories.hpp"

#include <windows.h>

#include <cstdio>

#include "platform/win32/system_library.hpp"

namespace qarv::platform {
namespace {

// The query buffer: the longest path plus its terminator.
constexpr DWORD kTempBufferSize = MAX_PATH + 1;
constexpr int kNameAttempts = 100;

// advapi32 is loaded from System32 only when a folder is made, so that the
// loader imports nothing at start-up beyond what Windows always maps.
HMODULE Advapi32() {
    static const HMODULE module = LoadSystemLibrary("advapi32.dll");
    return module;
}

// A security descriptor whose protected access list admits the current user
// (and the system account) alone, inherited by everything created inside.
class PrivateSecurity {
public:
    PrivateSecurity() {
        using OpenProcessTokenFn = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
        using GetTokenInformationFn = BOOL(WINAPI*)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD, PDWORD);
        using ConvertSidToStringSidFn = BOOL(WINAPI*)(PSID, LPSTR*);
        using ConvertSddlFn = BOOL(WINAPI*)(LPCSTR, DWORD, PSECURITY_DESCRIPTOR*, PULONG);
        HMODULE advapi = Advapi32();
        auto openToken = SystemFunction<OpenProcessTokenFn>(advapi, "OpenProcessToken");
        auto tokenInfo = SystemFunction<GetTokenInformationFn>(advapi, "GetTokenInformation");
        auto sidToString = SystemFunction<ConvertSidToStringSidFn>(advapi, "ConvertSidToStringSidA");
        auto sddlToSd = SystemFunction<ConvertSddlFn>(advapi, "ConvertStringSecurityDescriptorToSecurityDescriptorA");
        if (!openToken || !tokenInfo || !sidToString || !sddlToSd) return;

        HANDLE token = nullptr;
        if (!openToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
        alignas(8) unsigned char buffer[256];
        DWORD size = 0;
        const BOOL haveUser = tokenInfo(token, TokenUser, buffer, sizeof buffer, &size);
        CloseHandle(token);
        if (!haveUser) return;

        char* sid = nullptr;
        if (!sidToString(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid)) return;
        // Built without printf: the loader links no formatted output at all.
        const std::string sddl = std::string("D:P(A;OICI;FA;;;") + sid + ")(A;OICI;FA;;;SY)";
        LocalFree(sid);
        if (!sddlToSd(sddl.c_str(), 1 /* SDDL_REVISION_1 */, &FDescriptor, nullptr)) FDescriptor = nullptr;
    }
    ~PrivateSecurity() {
        if (FDescriptor) LocalFree(FDescriptor);
    }
    PrivateSecurity(const PrivateSecurity&) = delete;
    PrivateSecurity& operator=(const PrivateSecurity&) = delete;

    // Null when the access list could not be built: the folder then inherits
    // that of the user's temporary folder, which is private to the user on
    // every current Windows.
    [[nodiscard]] SECURITY_ATTRIBUTES* Attributes() {
        if (!FDescriptor) return nullptr;
        FAttributes = {sizeof FAttributes, FDescriptor, FALSE};
        return &FAttributes;
    }

private:
    PSECURITY_DESCRIPTOR FDescriptor = nullptr;
    SECURITY_ATTRIBUTES FAttributes{};
};

}  // namespace

std::string CurrentDirectory() {
    const DWORD needed = GetCurrentDirectoryA(0, nullptr);
    if (needed == 0) return {};
    std::string buffer(needed, '\0');
    const DWORD length = GetCurrentDirectoryA(needed, buffer.data());
    if (length == 0 || length >= needed) return {};
    buffer.resize(length);
    return buffer;
}

std::optional<std::string> CreatePrivateTempDirectory() {
    char temp[kTempBufferSize];
    const DWORD length = GetTempPathA(kTempBufferSize, temp);
    // A result that does not fit the buffer leaves it undefined: as good as none.
    if (length == 0 || length >= kTempBufferSize) return std::nullopt;
    std::string base(temp, length);
    if (base.back() != '\\') base.push_back('\\');

    PrivateSecurity security;
    // CreateDirectory fails on an existing name, so a name someone else made
    // first is never used; a new one is tried instead.
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    auto seed = static_cast<unsigned long>(counter.LowPart ^ (GetCurrentProcessId() << 16) ^ GetTickCount());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        seed = seed * 1103515245UL + 12345UL;
        std::string name = "setup-";
        for (int shift = 28; shift >= 0; shift -= 4) name.push_back("0123456789abcdef"[(seed >> shift) & 0xFUL]);
        const std::string path = base + name;
        if (path.size() + 1 >= kTempBufferSize) return std::nullopt;
        if (CreateDirectoryA(path.c_str(), security.Attributes())) return path + '\\';
        if (GetLastError() != ERROR_ALREADY_EXISTS) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace qarv::platform
