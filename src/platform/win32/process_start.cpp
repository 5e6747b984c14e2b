#include "platform/process_start.hpp"

#include <windows.h>
#include <shellapi.h>

#include "platform/win32/process_job.hpp"
#include "platform/win32/system_library.hpp"
#include "platform/win32/wide_text.hpp"

namespace qarv::platform {
namespace {

// Missing from older SDK headers; Windows Vista and later return it.
constexpr DWORD kErrorElevationRequired = 740;

// The system's text for an error code: its first line, without the final
// full stop that message boxes add anyway. Texts that name the file ("%1 is
// not a valid Win32 application") get the program's file name.
std::string ErrorText(DWORD error, const std::string& program) {
    wchar_t buffer[512];
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                        0, buffer, sizeof buffer / sizeof buffer[0], nullptr);
    std::string text = Utf8Text(std::wstring_view(buffer, length));
    if (const auto lineEnd = text.find_first_of("\r\n"); lineEnd != std::string::npos) text.resize(lineEnd);
    const std::string name = program.substr(program.find_last_of("\\/:") + 1);
    for (auto at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + name.size()))
        text.replace(at, 2, name);
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    // A DWORD as unsigned int: the one to_string the loader carries for 32 bits.
    if (text.empty()) text = "Windows error " + std::to_string(static_cast<unsigned>(error));
    return text;
}

StartResult Failure(DWORD error, const std::string& program) {
    return {error == kErrorElevationRequired ? StartStatus::ElevationRequired : StartStatus::Failed,
            ErrorText(error, program)};
}

}  // namespace

StartResult StartProgram(const ProgramStart& start) {
    // CreateProcess, unlike WinExec, says why a start failed; the program is
    // named on its own as well, so the command line is never searched.
    // The command line is passed whole: CreateProcessW takes up to 32767
    // characters, and a cut line would hand the installer a wrong folder.
    std::wstring commandLine = WideText(start.CommandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process{};
    // A hosted program joins the job before it runs its first instruction.
    const DWORD flags = start.Hosted ? CREATE_SUSPENDED : 0;
    if (!CreateProcessW(WideText(start.Program).c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                        &startup, &process))
        return Failure(GetLastError(), start.Program);
    if (start.Hosted) {
        win32::JoinHostJob(process.hProcess);
        ResumeThread(process.hThread);
    }
    CloseHandle(process.hThread);
    if (start.Hosted) return {StartStatus::Started, {}, reinterpret_cast<std::intptr_t>(process.hProcess)};
    CloseHandle(process.hProcess);
    return {StartStatus::Started, {}};
}

StartResult StartProgramElevated(const ProgramStart& start) {
    // shell32 is loaded only for this rare start, and only from System32.
    using ShellExecuteExFn = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);
    static const HMODULE shell32 = LoadSystemLibrary(L"shell32.dll");
    const auto shellExecute = SystemFunction<ShellExecuteExFn>(shell32, "ShellExecuteExW");
    if (!shellExecute) return Failure(GetLastError(), start.Program);

    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The loader reports failures itself; the consent prompt still shows.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    // The elevated process lies outside any job of ours: its handle is what is waited for.
    if (start.Hosted) info.fMask |= SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = L"runas";
    const std::wstring program = WideText(start.Program);
    info.lpFile = program.c_str();
    // The same arguments as the command line carries.
    const std::size_t quotedProgram = start.Program.size() + 3;
    const std::wstring parameters = WideText(
        start.CommandLine.size() > quotedProgram ? start.CommandLine.substr(quotedProgram) : std::string());
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOW;
    if (!shellExecute(&info)) return Failure(GetLastError(), start.Program);
    return {StartStatus::Started, {}, reinterpret_cast<std::intptr_t>(info.hProcess)};
}

}  // namespace qarv::platform
