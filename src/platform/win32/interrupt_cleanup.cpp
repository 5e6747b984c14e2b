#include "platform/interrupt_cleanup.hpp"

#include <windows.h>

#include "platform/interrupt_slots.hpp"
#include "platform/win32/wide_text.hpp"

namespace qarv::platform {
namespace {

using namespace detail;

// The exit status a shell reports for a process ended by Ctrl+C.
constexpr UINT kInterruptedExitCode = 130;

// Runs on a thread of its own, so a guard is waited out rather than
// recorded. Temporary files are opened with delete sharing: deleting one
// that is still open removes it once the process has ended.
BOOL WINAPI OnConsoleControl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT) return FALSE;
    // No guarded step begins from here on; those under way finish first.
    gEnding.store(1);
    while (gGuardDepth.load() > 0) Sleep(1);
    RemoveRegisteredFiles([](const char* path) { (void)DeleteFileW(WideText(path).c_str()); });
    ExitProcess(kInterruptedExitCode);
}

}  // namespace

void InstallInterruptCleanup() { (void)SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

int RegisterTemporaryFile(const std::string& path) { return ClaimSlot(path); }

void UnregisterTemporaryFile(int slot) { ReleaseSlot(slot); }

InterruptGuard::InterruptGuard() {
    gGuardDepth.fetch_add(1);
    if (gEnding.load() == 0) return;
    // The process is being ended: this step never starts.
    gGuardDepth.fetch_sub(1);
    Sleep(INFINITE);
}

InterruptGuard::~InterruptGuard() { gGuardDepth.fetch_sub(1); }

}  // namespace qarv::platform
