#pragma once
// The POSIX folder removal, in a form a signal handler may call: no memory
// is allocated, only open, openat, getdents64, unlinkat and close are used.
namespace qarv::platform::posix {

bool RemoveTreeNow(const char* path) noexcept;

}  // namespace qarv::platform::posix
