// The installer of the Windows hosting tests. It writes what it was given
// to host-installer.log in the medium's folder (its first argument), as
// UTF-8: the arguments as the C run-time splits them, one a line, whether
// CommandLineToArgvW splits them the same way, and the command line after
// its own name as it came. Then it starts a copy of itself that lingers a
// moment (work an installer hands on, which its host must wait for) and
// ends with the exit code restart-needing installers use.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

// What follows the program's name on the command line, as every program reads it.
const wchar_t* CommandLineTail() {
    const wchar_t* at = GetCommandLineW();
    bool quoted = false;
    for (; *at != L'\0' && (quoted || (*at != L' ' && *at != L'\t')); ++at)
        if (*at == L'"') quoted = !quoted;
    while (*at == L' ' || *at == L'\t') ++at;
    return at;
}

bool SameAsCommandLineToArgvW(int argc, wchar_t** argv) {
    int count = 0;
    wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
    bool same = split != nullptr && count == argc;
    for (int i = 1; same && i < argc; ++i) same = std::wstring(split[i]) == argv[i];
    LocalFree(split);
    return same;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"--linger") {
        Sleep(1500);
        std::FILE* out = _wfopen(argv[2], L"a");
        if (out == nullptr) return 2;
        std::fprintf(out, "lingered\n");
        std::fclose(out);
        return 0;
    }
    if (argc < 2) return 2;
    const std::wstring log = std::wstring(argv[1]) + L"\\host-installer.log";
    std::FILE* out = _wfopen(log.c_str(), L"w");
    if (out == nullptr) return 2;
    std::fprintf(out, "count %d\n", argc - 1);
    for (int i = 1; i < argc; ++i) std::fprintf(out, "[%s]\n", Utf8(argv[i]).c_str());
    std::fprintf(out, "CommandLineToArgvW %s\n", SameAsCommandLineToArgvW(argc, argv) ? "agrees" : "differs");
    std::fprintf(out, "line %s\n", Utf8(CommandLineTail()).c_str());
    std::fclose(out);

    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\" --linger \"" + log + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return 2;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 3010;
}
