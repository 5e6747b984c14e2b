#pragma once
// Running the real tool from a fault test: as a child with extra environment
// (the fault shim's settings), its standard error caught in a file.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace qarv::test {

using Env = std::map<std::string, std::string>;

inline std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void Spill(const std::filesystem::path& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

struct Outcome {
    int Status = -1;  // as waitpid gives it
    std::string Err;
};

// Runs `argv` with `env` added to this process's environment; stdout is dropped.
inline Outcome RunProgram(const std::vector<std::string>& argv, const Env& env, const std::filesystem::path& errFile) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err, 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    Outcome outcome;
    waitpid(pid, &outcome.Status, 0);
    outcome.Err = Slurp(errFile);
    return outcome;
}

// The shim's settings for one injected failure, with what a sanitized tool
// needs to run under it: the shim has no instrumentation, so the sanitizer
// runtime need not come first.
inline Env ShimFault(Env settings) {
    settings["LD_PRELOAD"] = QARV_FAULT_SHIM_PATH;
    settings["ASAN_OPTIONS"] = "verify_asan_link_order=0:detect_leaks=0";
    return settings;
}

}  // namespace qarv::test
