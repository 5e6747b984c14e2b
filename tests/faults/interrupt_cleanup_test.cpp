// The interrupt clean-up, seen from outside: a child process registers files,
// is interrupted, and the parent looks at how it ended and what is left.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/interrupt_cleanup.hpp"
#include "support/files.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace qarv::test {
namespace {

namespace fs = std::filesystem;
using namespace qarv::platform;

class InterruptCleanupTest : public ScratchTest {
protected:
    // Creates an empty file in the scratch folder and returns its path as a string, the form in
    // which the tests register it.
    std::string Touch(const std::string& name) const {
        const fs::path path = Dir / name;
        WriteAll(path, "");
        return path.string();
    }
};

struct SignalCase {
    const char* name;
    int signal;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class InterruptSignalTest : public InterruptCleanupTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(InterruptSignalTest, RemovesRegisteredFilesAndEndsByTheSignal) {
    const std::string registered = Touch("registered");
    const std::string released = Touch("released");
    const std::string other = Touch("other");
    const int sig = GetParam().signal;
    const RunResult child = RunInChildProcess([&] {
        // Installed in the child alone, so the test runner keeps its own signal handling.
        InstallInterruptCleanup();
        (void)RegisterTemporaryFile(registered);
        // The slot goes straight back, so this file was registered once but no longer is when the
        // signal arrives; it must survive like the one never registered.
        UnregisterTemporaryFile(RegisterTemporaryFile(released));
        raise(sig);
        _exit(3);  // not reached when the signal ends the process
    });
    ASSERT_NE(child.Signal, 0) << "exit code " << child.ExitCode;
    EXPECT_EQ(child.Signal, sig);
    EXPECT_FALSE(fs::exists(registered));
    EXPECT_TRUE(fs::exists(released));
    EXPECT_TRUE(fs::exists(other));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptSignalTest,
                         ::testing::Values(SignalCase{"SIGINT", SIGINT}, SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGHUP", SIGHUP}),
                         [](const auto& testParam) { return std::string(testParam.param.name); });

TEST_F(InterruptCleanupTest, GuardDelaysTheInterruptUntilTheLastGuardEnds) {
    const std::string temp = Touch("temp");
    const std::string marker = (Dir / "reached").string();
    const RunResult child = RunInChildProcess([&] {
        InstallInterruptCleanup();
        (void)RegisterTemporaryFile(temp);
        {
            const InterruptGuard outer;
            {
                const InterruptGuard inner;
                // Raised under two nested guards, so ending the inner one must not yet let the
                // signal through.
                raise(SIGINT);
            }
            // Still alive after the inner guard: the outer one holds it back.
            std::FILE* f = std::fopen(marker.c_str(), "w");
            // The marker on disk is how the parent learns that the child got this far, since the
            // child's end shows only the signal.
            if (f != nullptr) std::fclose(f);
        }
        // The held signal is due when the outer guard ends, so exit code 3 would mean it was lost.
        _exit(3);
    });
    ASSERT_NE(child.Signal, 0) << "exit code " << child.ExitCode;
    EXPECT_EQ(child.Signal, SIGINT);
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_FALSE(fs::exists(temp));
}

TEST_F(InterruptCleanupTest, IgnoredSignalStaysIgnored) {
    const std::string temp = Touch("temp");
    const RunResult child = RunInChildProcess([&] {
        // Set before the installation, which has to find the signal ignored and leave it so.
        signal(SIGHUP, SIG_IGN);
        InstallInterruptCleanup();
        (void)RegisterTemporaryFile(temp);
        raise(SIGHUP);
        _exit(3);
    });
    ASSERT_NE(child.ExitCode, -1) << "signal " << child.Signal;
    EXPECT_EQ(child.ExitCode, 3);
    EXPECT_TRUE(fs::exists(temp));
}

TEST(InterruptSlots, TableRefusesWhenFullAndReusesFreedSlots) {
    std::vector<int> slots;
    // Fills the table until a registration is refused. The same path must take a new slot each
    // time, or this loop would not end.
    for (int slot = RegisterTemporaryFile("/nonexistent/a"); slot >= 0; slot = RegisterTemporaryFile("/nonexistent/a"))
        slots.push_back(slot);
    ASSERT_FALSE(slots.empty());
    EXPECT_EQ(RegisterTemporaryFile("/nonexistent/b"), -1);
    UnregisterTemporaryFile(slots.back());
    // The table was full but for the slot just freed, so that very number must come back.
    EXPECT_EQ(RegisterTemporaryFile("/nonexistent/b"), slots.back());
    // This also frees the reused slot. With the table empty again, the refusal below can only come
    // from the path's length.
    for (const int slot : slots) UnregisterTemporaryFile(slot);
    EXPECT_EQ(RegisterTemporaryFile(std::string(10000, 'x')), -1);
    // A refused registration's -1 must be accepted here without harm.
    UnregisterTemporaryFile(-1);
}

}  // namespace
}  // namespace qarv::test
