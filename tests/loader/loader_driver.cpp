// What the Windows hosting tests do to a running loader that a shell cannot:
//
//   loader-driver unseen COMMAND-LINE
//       runs COMMAND-LINE on the desktop of a new window station that is not
//       visible (as services and deployment agents run as SYSTEM), with this
//       program's standard handles; ends with its exit code.
//   loader-driver while-unpacking close|enter SCREENSHOT-MARK
//       waits up to a minute for the loader's window to show progress
//       between 1 and 99, writes "unpacking N" to standard output, creates
//       the file SCREENSHOT-MARK and waits up to 10 s for it to be removed
//       (the test takes its screenshot meanwhile), writes "closed at N" or
//       "enter at N", and sends the window WM_CLOSE, as its close box does,
//       or the Enter key; ends with 0, or 1 when the window never showed
//       such progress.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

namespace {

int RunUnseen(const wchar_t* commandLine) {
    const HWINSTA visible = GetProcessWindowStation();
    const HWINSTA unseen = CreateWindowStationW(L"QarvUnseen", 0, WINSTA_ALL_ACCESS, nullptr);
    if (!unseen || !SetProcessWindowStation(unseen)) return 100;
    const HDESK desktop = CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    SetProcessWindowStation(visible);
    if (!desktop) return 101;

    std::wstring line = commandLine;
    wchar_t desktopName[] = L"QarvUnseen\\Default";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.lpDesktop = desktopName;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return 102;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 103;
    GetExitCodeProcess(process.hProcess, &exitCode);
    return static_cast<int>(exitCode);
}

int WhileUnpacking(bool close, const wchar_t* mark) {
    for (int attempt = 0; attempt < 6000; ++attempt, Sleep(10)) {
        const HWND window = FindWindowW(L"QarvSetupLoader", nullptr);
        const HWND bar = window ? FindWindowExW(window, nullptr, PROGRESS_CLASSW, nullptr) : nullptr;
        const LRESULT position = bar ? SendMessageW(bar, PBM_GETPOS, 0, 0) : 0;
        if (position < 1 || position > 99) continue;
        std::printf("unpacking %d\n", static_cast<int>(position));
        std::fflush(stdout);
        const HANDLE file = CreateFileW(mark, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        for (int wait = 0; wait < 1000 && GetFileAttributesW(mark) != INVALID_FILE_ATTRIBUTES; ++wait) Sleep(10);
        std::printf("%s at %d\n", close ? "closed" : "enter", static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0)));
        if (close) {
            PostMessageW(window, WM_CLOSE, 0, 0);
        } else {
            // Into the window's queue, where its dialog manager sees keys.
            PostMessageW(window, WM_KEYDOWN, VK_RETURN, 1);
            PostMessageW(window, WM_KEYUP, VK_RETURN, 0xC0000001);
        }
        return 0;
    }
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"unseen") return RunUnseen(argv[2]);
    if (argc == 4 && std::wstring(argv[1]) == L"while-unpacking") {
        const std::wstring action = argv[2];
        if (action == L"close" || action == L"enter") return WhileUnpacking(action == L"close", argv[3]);
    }
    std::fprintf(stderr, "usage: loader-driver unseen COMMAND-LINE | while-unpacking close|enter MARK\n");
    return 2;
}
