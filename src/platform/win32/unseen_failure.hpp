#pragma once
// Failures where no one can see a message box: a service, session 0, a
// deployment agent's run as SYSTEM. A box there waits for ever for a click
// that never comes; the failure goes where an administrator looks instead.
#include <string>

namespace qarv::platform::win32 {

// Whether this process's window station is one a user sees (WinSta0 of an
// interactive session). Taken as visible when the system does not say.
[[nodiscard]] bool WindowStationVisible() noexcept;

// Writes `text` (UTF-8) as an error to the Application event log under the
// event source `source`, and on a line of its own to standard error where
// the process has one. advapi32 is loaded from System32 for it only.
void ReportUnseenFailure(const std::string& source, const std::string& text);

}  // namespace qarv::platform::win32
