#include "platform/output_lock.hpp"

#include <windows.h>

#include "platform/interrupt_cleanup.hpp"
#include "platform/system_error.hpp"
#include "platform/win32/wide_text.hpp"

namespace qarv::platform {

// Opened without sharing and deleted on close: a second open fails while it
// is held, and the system removes it when the holder ends, however it ends.
Outcome<OutputLock::State> OutputLock::Acquire(const std::string& path) {
    const HANDLE handle = CreateFileW(WideText(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_SHARING_VIOLATION) return State::Busy;
        return Outcome<State>::Failure(LastSystemErrorText());
    }
    path_ = path;
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    return State::Held;
}

OutputLock::~OutputLock() {
    if (handle_ < 0) return;
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace qarv::platform
