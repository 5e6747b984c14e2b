#pragma once
// Starting the installer: never through a command interpreter. Waiting for
// it is process_wait.hpp's job.
#include <cstdint>
#include <string>
#include <vector>

namespace qarv::platform {

// Both forms of one start request. Windows runs CommandLine (parsed as
// WinExec would parse it, the further arguments quoted in it); POSIX passes
// Program, Argument and the further arguments as argv and never parses text.
struct ProgramStart {
    std::string CommandLine;
    std::string Program;
    std::string Argument;
    std::vector<std::string> FurtherArguments;
    // The program will be waited for (process_wait.hpp). Windows then keeps
    // its handle and groups it with what it starts in a job; POSIX hosts it
    // from before its start, so that an interrupt from then on is passed on
    // to it and acted on by WaitForProgram. Otherwise the classic start, with
    // nothing kept.
    bool Hosted = false;
};

enum class StartStatus {
    Started,
    // Windows: the program asks for administrator rights that this process
    // lacks; only a start through the shell can ask the user for consent.
    ElevationRequired,
    Failed,
};

struct StartResult {
    StartStatus Status = StartStatus::Failed;
    // The system's reason for a failure, one line without a final full stop.
    std::string Reason;
    // What process_wait.hpp waits for once started: the process id on POSIX,
    // a process handle on Windows (0 when the start gave none to wait for).
    std::intptr_t Process = 0;
};

// Starts the program shown normally and does not wait for it. It inherits
// the standard input, output and error of this process. POSIX first
// gives the file its owner's execute bit, which archives do not record, and
// starts it with no signal blocked and SIGCHLD, SIGPIPE and SIGXFSZ at their
// default action, however this process was started.
[[nodiscard]] StartResult StartProgram(const ProgramStart& start);

// Starts the program through the Windows shell with administrator rights,
// so that Windows asks the user for consent (declining is a failure). POSIX
// has no such start: always a failure.
[[nodiscard]] StartResult StartProgramElevated(const ProgramStart& start);

}  // namespace qarv::platform
