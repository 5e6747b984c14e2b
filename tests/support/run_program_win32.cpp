// Programs started with CreateProcess; the command line is quoted so that
// the C runtime's parser gives the program its arguments back unchanged, and
// the output goes to temporary files that vanish when closed.
#include <windows.h>

#include <cctype>
#include <cstring>

#include "support/run_program.hpp"

namespace qarv::test {

namespace {

// Every argument in quotes, as a shell would hand it over: a quoted
// wildcard is never expanded by the program's start-up code.
std::string QuoteArgument(const std::string& arg) {
    std::string quoted = "\"";
    // Backslashes are held back as a count until the next character shows whether they stand
    // before a quote.
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: there they are doubled, and the quote escaped.
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // Backslashes at the end stand before the closing quote, so they are doubled; otherwise the
    // last one would escape it and the next argument would run into this one.
    quoted.append(2 * backslashes, '\\');
    return quoted + '"';
}

// Owns one Windows handle and closes it at the end of its scope, which also covers the early
// returns in RunProgram. It cannot be copied, as two owners would close the same handle twice.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : FHandle(handle) {}
    ~Handle() {
        if (Valid()) CloseHandle(FHandle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // Both values count as no handle: CreateFile reports failure as INVALID_HANDLE_VALUE, while
    // other calls use null.
    [[nodiscard]] bool Valid() const { return FHandle != INVALID_HANDLE_VALUE && FHandle != nullptr; }
    [[nodiscard]] HANDLE Get() const { return FHandle; }

private:
    HANDLE FHandle;
};

// Without the inherit flag a child could not use the handle as a standard stream, even with its
// value in the startup data.
SECURITY_ATTRIBUTES Inheritable() {
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.bInheritHandle = TRUE;
    return attributes;
}

HANDLE TemporaryFile() {
    char folder[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    // With 0 as its number GetTempFileName picks an unused name and creates the file. The call
    // below then opens that file again, with deletion on close.
    if (GetTempPathA(sizeof folder, folder) == 0 || GetTempFileNameA(folder, "qrv", 0, name) == 0)
        return INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES attributes = Inheritable();
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &attributes, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

std::string ReadBack(const Handle& file) {
    std::string text;
    // The child's inherited handle shares the file position with this one and leaves it at the end
    // of the output.
    if (SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return text;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    return text;
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// This process's environment block with `changes` applied; names are
// compared as Windows does, without regard to case.
std::string EnvironmentBlock(const std::map<std::string, std::string>& changes) {
    std::string block;
    if (char* strings = GetEnvironmentStringsA()) {
        // The block is a run of zero-terminated strings that ends with an empty one, so a step is
        // the string's length plus its zero.
        for (const char* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1) {
            const std::string text = entry;
            // Entries such as "=C:=C:\dir" have an empty-looking name that starts with '='.
            const std::string name = text.substr(0, text.find('=', 1));
            // An entry whose name is being changed is left out here and added with its new value
            // after the loop. A change to "Path" therefore replaces an inherited "PATH" and does
            // not stand beside it.
            bool changed = false;
            for (const auto& change : changes) changed = changed || SameName(change.first, name);
            if (!changed) block.append(text).push_back('\0');
        }
        FreeEnvironmentStringsA(strings);
    }
    for (const auto& [name, value] : changes) block.append(name + "=" + value).push_back('\0');
    // One more zero, an empty string, marks the end of the block.
    block.push_back('\0');
    return block;
}

}  // namespace

RunResult RunProgram(const ProgramRun& run) {
    RunResult result;
    // Leaves the exit code at -1, with no message.
    if (run.Args.empty()) return result;
    std::string commandLine;
    for (const std::string& arg : run.Args) commandLine.append(commandLine.empty() ? "" : " ").append(QuoteArgument(arg));

    SECURITY_ATTRIBUTES attributes = Inheritable();
    // NUL reads as an empty file, so a program that reads its input meets the end at once and does
    // not wait for a console.
    Handle in(run.Input.empty() ? CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                                              OPEN_EXISTING, 0, nullptr)
                                : TemporaryFile());
    if (in.Valid() && !run.Input.empty()) {
        DWORD put = 0;
        (void)WriteFile(in.Get(), run.Input.data(), static_cast<DWORD>(run.Input.size()), &put, nullptr);
        (void)SetFilePointer(in.Get(), 0, nullptr, FILE_BEGIN);
    }
    Handle out(run.StdoutPath.empty()
                   ? TemporaryFile()
                   : CreateFileA(run.StdoutPath.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &attributes, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    Handle err(TemporaryFile());
    if (!in.Valid() || !out.Valid() || !err.Valid()) {
        result.Err = "cannot prepare the standard streams of the program";
        return result;
    }

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.Get();
    startup.hStdOutput = out.Get();
    startup.hStdError = err.Get();
    PROCESS_INFORMATION process{};
    std::string environment = run.Env.empty() ? std::string() : EnvironmentBlock(run.Env);
    const std::string workingDir = run.WorkingDir.string();
    // TRUE lets the child inherit the stream handles. With no separate program name, Windows takes
    // it from the first word of the command line and searches for it. A null environment or folder
    // means that of this process.
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                        run.Env.empty() ? nullptr : environment.data(),
                        workingDir.empty() ? nullptr : workingDir.c_str(), &startup, &process)) {
        result.Err = "cannot start " + run.Args.front() + ": error " + std::to_string(GetLastError());
        return result;
    }
    // CreateProcess hands over two handles, and both need closing, although the thread's is not
    // used.
    const Handle processHandle(process.hProcess);
    const Handle threadHandle(process.hThread);
    // There is no time limit: a program that hangs holds up the test.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) result.ExitCode = static_cast<int>(code);
    // Read once the program has ended. A file given as StdoutPath was opened for writing alone, so
    // Out stays empty for it.
    if (run.StdoutPath.empty()) result.Out = ReadBack(out);
    result.Err = ReadBack(err);
    return result;
}

}  // namespace qarv::test
