#include "platform/process_wait.hpp"

#include <windows.h>

#include "platform/win32/process_job.hpp"

namespace qarv::platform {
namespace {

HANDLE gHostJob = nullptr;

constexpr DWORD kJobPollMilliseconds = 100;

DWORD ActiveProcesses(HANDLE job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr)) return 0;
    return info.ActiveProcesses;
}

}  // namespace

namespace win32 {

void JoinHostJob(HANDLE process) {
    if (!gHostJob) gHostJob = CreateJobObjectW(nullptr, nullptr);
    if (!gHostJob) return;
    // Work the installer hands on must be able to leave the job (a program
    // that makes its own job, a restart helper): allowed, and then not waited for.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    SetInformationJobObject(gHostJob, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    if (!AssignProcessToJobObject(gHostJob, process)) {
        CloseHandle(gHostJob);
        gHostJob = nullptr;
    }
}

}  // namespace win32

void PrepareHosting() {}

int WaitForProgram(std::intptr_t process) {
    const auto handle = reinterpret_cast<HANDLE>(process);
    WaitForSingleObject(handle, INFINITE);
    DWORD exitCode = 1;
    GetExitCodeProcess(handle, &exitCode);
    CloseHandle(handle);
    // Then what it started in the job, until none is left.
    if (gHostJob) {
        while (ActiveProcesses(gHostJob) > 0) Sleep(kJobPollMilliseconds);
        CloseHandle(gHostJob);
        gHostJob = nullptr;
    }
    // All 32 bits: 3010 stays 3010, an NTSTATUS stays itself.
    return static_cast<int>(exitCode);
}

}  // namespace qarv::platform
