// A control group's CPU quota bounds the threads: the texts of cgroup v2 and
// v1, and the walk from the process's group up to the root it sees, on a
// made-up /proc and /sys/fs/cgroup.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/posix/cpu_quota.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace qarv::platform {
namespace {

namespace fs = std::filesystem;

TEST(CpuQuota, TextsOfBothVersions) {
    const struct {
        const char* quota;
        const char* period;  // nullptr: a v2 cpu.max text in `quota`
        int cores;
    } cases[] = {
        {"max 100000\n", nullptr, 0},   {"200000 100000\n", nullptr, 2}, {"150000 100000", nullptr, 2},
        {"50000 100000\n", nullptr, 1}, {"300000", nullptr, 3},          {"0 100000", nullptr, 0},
        {"200000 0", nullptr, 0},       {"", nullptr, 0},                {"two 100000", nullptr, 0},
        {"-1\n", "100000\n", 0},        {"400000\n", "100000\n", 4},     {"250000", "100000", 3},
        {"100000", "", 0},              {"99999999999999999999", "1", 0},
    };
    for (const auto& c : cases) {
        const int cores = c.period ? CoresOfCfsQuota(c.quota, c.period) : CoresOfCpuMax(c.quota);
        EXPECT_EQ(cores, c.cores) << "'" << c.quota << "' '" << (c.period ? c.period : "(v2)") << "'";
    }
}

class CpuQuotaTree : public test::ScratchTest {
protected:
    void Group(const std::string& cgroupLine) { test::WriteAll(Dir / "proc/self/cgroup", cgroupLine); }
    void File(const std::string& path, const std::string& text) {
        fs::create_directories((Dir / "cg" / path).parent_path());
        test::WriteAll(Dir / "cg" / path, text);
    }
    int Cores() { return CoresOfCpuQuota((Dir / "proc").string(), (Dir / "cg").string()); }
};

TEST_F(CpuQuotaTree, TheLowestOnTheWayUpToTheRootHolds) {
    Group("0::/machine/box/app\n");
    File("cpu.max", "max 100000\n");
    File("machine/cpu.max", "800000 100000\n");
    File("machine/box/cpu.max", "200000 100000\n");
    File("machine/box/app/cpu.max", "max 100000\n");
    EXPECT_EQ(Cores(), 2);
}

TEST_F(CpuQuotaTree, AContainerSeesItsOwnGroupAsTheRoot) {
    // Its /proc/self/cgroup names the host's path, which its mount lacks.
    Group("0::/system.slice/docker-1234.scope\n");
    File("cpu.max", "300000 100000\n");
    EXPECT_EQ(Cores(), 3);
}

TEST_F(CpuQuotaTree, VersionOneUnderCpuOrCpuCpuacct) {
    for (const char* mount : {"cpu", "cpu,cpuacct"}) {
        fs::remove_all(Dir / "cg");
        Group("4:memory:/x\n3:cpu,cpuacct:/batch/job\n0::/\n");
        File(std::string(mount) + "/cpu.cfs_quota_us", "-1\n");
        File(std::string(mount) + "/cpu.cfs_period_us", "100000\n");
        File(std::string(mount) + "/batch/job/cpu.cfs_quota_us", "150000\n");
        File(std::string(mount) + "/batch/job/cpu.cfs_period_us", "100000\n");
        EXPECT_EQ(Cores(), 2) << mount;
    }
}

TEST_F(CpuQuotaTree, NoneWithoutQuotaFilesOrGroups) {
    EXPECT_EQ(Cores(), 0);  // no /proc/self/cgroup
    Group("0::/user.slice\n");
    EXPECT_EQ(Cores(), 0);  // no cpu.max anywhere
    File("user.slice/cpu.max", "max 100000\n");
    EXPECT_EQ(Cores(), 0);
}

}  // namespace
}  // namespace qarv::platform
