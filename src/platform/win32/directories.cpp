#include "platform/directories.hpp"

#include <windows.h>

#include <cstdio>

#include "platform/win32/system_library.hpp"
#include "platform/win32/wide_text.hpp"

namespace qarv::platform {
namespace {

constexpr int kNameAttempts = 100;

// advapi32 is loaded from System32 only when a folder is made, so that the
// loader imports nothing at start-up beyond what Windows always maps.
HMODULE Advapi32() {
    static const HMODULE module = LoadSystemLibrary(L"advapi32.dll");
    return module;
}

// A security descriptor whose protected access list admits the current user
// (and the system account) alone, inherited by everything created inside.
class PrivateSecurity {
public:
    PrivateSecurity() {
        using OpenProcessTokenFn = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
        using GetTokenInformationFn = BOOL(WINAPI*)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD, PDWORD);
        using ConvertSidToStringSidFn = BOOL(WINAPI*)(PSID, LPWSTR*);
        using ConvertSddlFn = BOOL(WINAPI*)(LPCWSTR, DWORD, PSECURITY_DESCRIPTOR*, PULONG);
        HMODULE advapi = Advapi32();
        auto openToken = SystemFunction<OpenProcessTokenFn>(advapi, "OpenProcessToken");
        auto tokenInfo = SystemFunction<GetTokenInformationFn>(advapi, "GetTokenInformation");
        auto sidToString = SystemFunction<ConvertSidToStringSidFn>(advapi, "ConvertSidToStringSidW");
        auto sddlToSd = SystemFunction<ConvertSddlFn>(advapi, "ConvertStringSecurityDescriptorToSecurityDescriptorW");
        if (!openToken || !tokenInfo || !sidToString || !sddlToSd) return;

        HANDLE token = nullptr;
        if (!openToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
        alignas(8) unsigned char buffer[256];
        DWORD size = 0;
        const BOOL haveUser = tokenInfo(token, TokenUser, buffer, sizeof buffer, &size);
        CloseHandle(token);
        if (!haveUser) return;

        wchar_t* sid = nullptr;
        if (!sidToString(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid)) return;
        // Built without printf: the loader links no formatted output at all.
        const std::wstring sddl = std::wstring(L"D:P(A;OICI;FA;;;") + sid + L")(A;OICI;FA;;;SY)";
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

// Both calls report the size they need (terminator included) when the
// buffer is too small, so a path of any length is read whole.
template <typename Query>
std::string SystemFolder(Query query) {
    std::wstring buffer(MAX_PATH + 1, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD length = query(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) return {};
        if (length < buffer.size()) return Utf8Text(std::wstring_view(buffer.data(), length));
        buffer.assign(length, L'\0');
    }
    return {};
}

}  // namespace

std::string CurrentDirectory() {
    return SystemFolder([](DWORD size, wchar_t* buffer) { return GetCurrentDirectoryW(size, buffer); });
}

std::optional<std::string> CreatePrivateTempDirectory() {
    std::string base = SystemFolder([](DWORD size, wchar_t* buffer) { return GetTempPathW(size, buffer); });
    if (base.empty()) return std::nullopt;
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
        if (CreateDirectoryW(WideText(path).c_str(), security.Attributes())) return path + '\\';
        if (GetLastError() != ERROR_ALREADY_EXISTS) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace qarv::platform
