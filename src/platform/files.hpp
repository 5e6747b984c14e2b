#pragma once
// File-system services of the extraction: existence tests, directory
// creation, a file's last-write time, and putting a finished file in place.
#include <cstdint>
#include <optional>
#include <string>

namespace qarv::platform {

// True when something that is not a directory exists at `path`.
[[nodiscard]] bool FileExists(const std::string& path);
[[nodiscard]] bool DirectoryExists(const std::string& path);
// Creates one directory level; false when it cannot.
bool CreateDir(const std::string& path);
// Creates every missing level of `dir`, outermost first. A drive or file
// system root counts as present. False when a level cannot be created.
bool ForceDirectories(const std::string& dir);
// The last-write time of the file at `path` as a packed DOS date and time in
// local time, read through a shared read-only open; none when the file
// cannot be opened or its time has no DOS form.
[[nodiscard]] std::optional<std::uint32_t> FileAge(const std::string& path);

// True when a file may be put at `path` by MoveFileReplacing: nothing is
// there, or a regular file (not a symbolic link, folder or device). Else
// false, with the reason in `reason`.
[[nodiscard]] bool IsReplaceableTarget(const std::string& path, std::string& reason);
// Renames `from` to `to`, replacing a file at `to` in one step: whoever looks
// at `to` sees the old file or the new one, never a part. A hard link at
// `to` is replaced, not written through. False with the reason on failure.
[[nodiscard]] bool MoveFileReplacing(const std::string& from, const std::string& to, std::string& reason);
// Removes the file at `path`. False on failure, with errno set.
bool RemoveFile(const std::string& path) noexcept;

}  // namespace qarv::platform
