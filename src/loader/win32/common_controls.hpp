#pragma once
// The common-controls library, loaded from System32 when the window first
// needs its progress bar rather than imported at start-up.
namespace qarv::win32 {

// Registers the progress bar's window class; false when comctl32 is missing.
bool InitProgressBarClass() noexcept;

}  // namespace qarv::win32
