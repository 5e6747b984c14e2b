// Programs started with fork and exec; their output goes to unnamed
// temporary files, read once they have ended.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "support/run_program.hpp"

extern char** environ;

namespace qarv::test {

namespace {

// An unnamed file, gone when its last descriptor closes; the child gets
// it only as one of its standard streams.
int TemporaryFile() {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return -1;
    // The duplicate keeps the file alive after fclose. Its close-on-exec flag keeps it out of the
    // started program, whereas the copies dup2 makes as streams 0 to 2 do not carry the flag.
    const int fd = fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
    std::fclose(file);
    return fd;
}

std::string ReadBack(int fd) {
    std::string text;
    // The child wrote through the same open file and moved the shared position to the end, so
    // reading has to start with a rewind.
    if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0) return text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

void WriteAllTo(int fd, const std::string& data) {
    // write may take just part of the data, so the loop goes on from where it stopped. An
    // interrupted call is repeated; another error ends the loop quietly.
    for (std::size_t done = 0; done < data.size();) {
        const ssize_t put = write(fd, data.data() + done, data.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        done += static_cast<std::size_t>(put);
    }
}

RunResult Ended(int status) {
    RunResult result;
    // A failed wait keeps the defaults: exit code -1 and no signal.
    if (status == -1) return result;
    if (WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
    return result;
}

int WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return status;
}

}  // namespace

RunResult RunProgram(const ProgramRun& run) {
    // Everything the child needs is made before the fork: after it only
    // calls that are safe in a copy of a (possibly threaded) process follow.
    std::vector<char*> argv;
    // These pointers lead into run.Args, and those in envp into envText, so neither may change
    // before the exec.
    for (const std::string& arg : run.Args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> envText;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // An inherited entry whose name is in Env is dropped, so that the name occurs once, with
        // the new value. An entry without '=' counts as a name as a whole.
        if (!run.Env.contains(text.substr(0, text.find('=')))) envText.push_back(text);
    }
    for (const auto& [name, value] : run.Env) envText.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);

    const int in = run.Input.empty() ? open("/dev/null", O_RDONLY | O_CLOEXEC) : TemporaryFile();
    if (!run.Input.empty()) {
        WriteAllTo(in, run.Input);
        (void)lseek(in, 0, SEEK_SET);
    }
    const int out = run.StdoutPath.empty()
                        ? TemporaryFile()
                        : open(run.StdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = TemporaryFile();
    RunResult result;
    // Empty Args are refused here too, since argv[0] would be null. Streams that did open are
    // closed before returning.
    if (in < 0 || out < 0 || err < 0 || run.Args.empty()) {
        result.Err = "cannot prepare the standard streams of the program";
        for (const int fd : {in, out, err})
            if (fd >= 0) close(fd);
        return result;
    }

    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The folder changes before the exec, so a relative program path with a folder in it is
        // looked up from WorkingDir.
        if (!run.WorkingDir.empty() && chdir(run.WorkingDir.c_str()) != 0) _exit(127);
        if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
        // Only the child's copy of the variable changes. execvp reads PATH from it, so a PATH
        // given in Env decides where the program is found.
        environ = envp.data();
        execvp(argv[0], argv.data());
        _exit(127);  // as a shell reports a program it cannot start
    }
    if (pid > 0) {
        const int status = WaitFor(pid);
        result = Ended(status);
        // Read after the wait, when the output is complete. With StdoutPath set the descriptor is
        // write-only, and Out stays empty.
        if (run.StdoutPath.empty()) result.Out = ReadBack(out);
        result.Err = ReadBack(err);
    } else {
        result.Err = std::string("cannot start a process: ") + std::strerror(errno);
    }
    for (const int fd : {in, out, err}) close(fd);
    return result;
}

bool Works(const std::vector<std::string>& args) {
    const RunResult result = RunProgram({.Args = args});
    return result.ExitCode == 0;
}

RunResult RunInChildProcess(const std::function<void()>& body) {
    // Text still buffered would be copied into the child and could be written twice, once by each
    // process.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        // Ends the child without the exit handlers and static destructors it copied from the test
        // process.
        _exit(0);
    }
    if (pid < 0) return {};
    return Ended(WaitFor(pid));
}

}  // namespace qarv::test
