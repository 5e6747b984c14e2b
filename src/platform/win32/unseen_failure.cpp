#include "platform/win32/unseen_failure.hpp"

#include <windows.h>

#include "platform/win32/system_library.hpp"
#include "platform/win32/wide_text.hpp"

namespace qarv::platform::win32 {
namespace {

// No message file is registered for the source: the viewer shows the text
// itself as the event's inserted string.
constexpr DWORD kEventId = 1;

void WriteToEventLog(const std::wstring& source, const std::wstring& text) {
    const HMODULE advapi = LoadSystemLibrary(L"advapi32.dll");
    const auto registerSource = SystemFunction<decltype(&RegisterEventSourceW)>(advapi, "RegisterEventSourceW");
    const auto report = SystemFunction<decltype(&ReportEventW)>(advapi, "ReportEventW");
    const auto deregister = SystemFunction<decltype(&DeregisterEventSource)>(advapi, "DeregisterEventSource");
    if (!registerSource || !report || !deregister) return;
    const HANDLE log = registerSource(nullptr, source.c_str());
    if (!log) return;
    LPCWSTR strings[] = {text.c_str()};
    (void)report(log, EVENTLOG_ERROR_TYPE, 0, kEventId, nullptr, 1, 0, strings, nullptr);
    (void)deregister(log);
}

void WriteToStandardError(const std::string& line) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(error, &mode)) {
        const std::wstring wide = WideText(line);
        (void)WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    // A file or a pipe of the agent that started the loader: UTF-8.
    (void)WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace

bool WindowStationVisible() noexcept {
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    const HWINSTA station = GetProcessWindowStation();
    if (!station || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed)) return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

void ReportUnseenFailure(const std::string& source, const std::string& text) {
    WriteToEventLog(WideText(source), WideText(text));
    WriteToStandardError(text + "\r\n");
}

}  // namespace qarv::platform::win32
