#pragma once
// Starting a program as a user would, without a shell between: its
// arguments exactly as given, its environment, what it reads, and what it
// leaves: exit code (or signal), standard output and standard error.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qarv::test {

struct ProgramRun {
    // Args[0] is the program; one without a folder is looked for on PATH.
    std::vector<std::string> Args;
    // Where it starts; empty: this process's current directory.
    std::filesystem::path WorkingDir = {};
    // Set in (or replacing in) a copy of this process's environment.
    std::map<std::string, std::string> Env = {};
    // Its standard input, whole; empty input reads as an empty file.
    std::string Input = {};
    // A file that receives standard output instead of RunResult::Out
    // ("/dev/full" to see a failing write).
    std::filesystem::path StdoutPath = {};
};

struct RunResult {
    int ExitCode = -1;  // -1 when a signal ended it or it could not start
    int Signal = 0;     // the signal that ended it (POSIX)
    std::string Out, Err;
};

[[nodiscard]] RunResult RunProgram(const ProgramRun& run);

#ifndef _WIN32
// True when the program runs and exits 0, its output dropped: whether a
// tool the test relies on exists and may do its work here.
[[nodiscard]] bool Works(const std::vector<std::string>& args);

// Runs `body` in a child process that ends with it (exit code 0 when
// `body` returns); how it ended. The child shares nothing with the test
// afterwards, so `body` may install handlers and raise signals.
[[nodiscard]] RunResult RunInChildProcess(const std::function<void()>& body);
#endif

// One word for sh, for the few tests whose command must go through a shell
// (script(1), unshare ... sh -c).
[[nodiscard]] std::string ShellQuote(const std::string& word);

}  // namespace qarv::test
