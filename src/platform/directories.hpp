#pragma once
// The two directories of a loader run: where it was started (the medium) and
// a fresh folder to unpack into.
#include <optional>
#include <string>
#include <string_view>

namespace qarv::platform {

// The process's current directory, without a trailing delimiter except at a
// root ("C:\", "/"). Empty when the system cannot report it.
[[nodiscard]] std::string CurrentDirectory();

// Creates a new folder that only the current user can enter and returns its
// path with a trailing delimiter; none when no such folder can be made.
//
// A fresh private folder per run, rather than the shared temporary directory
// itself, keeps other users and programs from planting or swapping the files
// the loader is about to run. Windows: inside the folder GetTempPathA names,
// with an access list for the user alone. POSIX: mkdtemp (mode 0700) in the
// first of $TMPDIR, /tmp, /var/tmp and the user's cache folder whose file
// system lets programs run, since a noexec /tmp is common and the unpacked
// installer must start from there.
[[nodiscard]] std::optional<std::string> CreatePrivateTempDirectory();

// The setting a user changes to unpack elsewhere, named where the folder is
// too small; empty where the classic message stays as it is (Windows).
#ifdef _WIN32
inline constexpr std::string_view kTemporaryFolderVariable{};
#else
inline constexpr std::string_view kTemporaryFolderVariable = "TMPDIR";
#endif

}  // namespace qarv::platform
