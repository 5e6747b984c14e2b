// The interrupt clean-up, seen from outside: a child process registers files,
// is interrupted, and the parent looks at how it ended and what is left.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/interrupt_cleanup.hpp"

namespace qarv::test {
namespace {

namespace fs = std::filesystem;
using namespace qarv::platform;

class InterruptCleanupTest : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = fs::temp_directory_path() / ("qarv_interrupt_" + std::to_string(getpid()));
        fs::create_directories(FDir);
    }
    void TearDown() override { fs::remove_all(FDir); }

    std::string Touch(const std::string& name) const {
        const fs::path path = FDir / name;
        std::FILE* f = std::fopen(path.c_str(), "w");
        if (f != nullptr) std::fclose(f);
        return path.string();
    }

    // Runs `body` in a child and returns its wait status.
    static int RunChild(const std::function<void()>& body) {
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            body();
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }

    fs::path FDir;
};

struct SignalCase {
    const char* name;
    int signal;
};

class InterruptSignalTest : public InterruptCleanupTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(InterruptSignalTest, RemovesRegisteredFilesAndEndsByTheSignal) {
    const std::string registered = Touch("registered");
    const std::string released = Touch("released");
    const std::string other = Touch("other");
    const int sig = GetParam().signal;
    const int status = RunChild([&] {
        InstallInterruptCleanup();
        (void)RegisterTemporaryFile(registered);
        UnregisterTemporaryFile(RegisterTemporaryFile(released));
        raise(sig);
        _exit(3);  // not reached when the signal ends the process
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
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
    const std::string marker = (FDir / "reached").string();
    const int status = RunChild([&] {
        InstallInterruptCleanup();
        (void)RegisterTemporaryFile(temp);
        {
            const TInterruptGuard outer;
            {
                const TInterruptGuard inner;
                raise(SIGINT);
            }
            // Still alive after the inner guard: the outer one holds it back.
            std::FILE* f = std::fopen(marker.c_str(), "w");
            if (f != nullptr) std::fclose(f);
        }
        _exit(3);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_FALSE(fs::exists(temp));
}

TEST_F(InterruptCleanupTest, IgnoredSignalStaysIgnored) {
    const std::string temp = Touch("temp");
    const int status = RunChild([&] {
        signal(SIGHUP, SIG_IGN);
        InstallInterruptCleanup();
        (void)RegisterTemporaryFile(temp);
        raise(SIGHUP);
        _exit(3);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_TRUE(fs::exists(temp));
}

TEST(InterruptSlots, TableRefusesWhenFullAndReusesFreedSlots) {
    std::vector<int> slots;
    for (int slot = RegisterTemporaryFile("/nonexistent/a"); slot >= 0; slot = RegisterTemporaryFile("/nonexistent/a"))
        slots.push_back(slot);
    ASSERT_FALSE(slots.empty());
    EXPECT_EQ(RegisterTemporaryFile("/nonexistent/b"), -1);
    UnregisterTemporaryFile(slots.back());
    EXPECT_EQ(RegisterTemporaryFile("/nonexistent/b"), slots.back());
    for (const int slot : slots) UnregisterTemporaryFile(slot);
    EXPECT_EQ(RegisterTemporaryFile(std::string(10000, 'x')), -1);
    UnregisterTemporaryFile(-1);
}

}  // namespace
}  // namespace qarv::test
