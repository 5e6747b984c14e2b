#pragma once
// File-system services around the file stream: existence tests, folder
// creation, a file's last-write time, and putting finished files in place.
// Every failure that a caller reports comes with the system's own reason.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/outcome.hpp"

namespace qarv::platform {

// True when something that is not a directory exists at `path`.
[[nodiscard]] bool FileExists(const std::string& path);
[[nodiscard]] bool DirectoryExists(const std::string& path);
// True when anything at all is at `path`: a file, a folder, a device or a
// symbolic link, dangling or not. What tells a name that is merely taken
// from a failure worth reporting, when a fresh name is being sought.
[[nodiscard]] bool NameTaken(const std::string& path);
// The names of everything in `folder` (a path as ExtractFilePath gives it;
// "" is the current folder), without "." and "..", in no order. Empty when
// the folder cannot be read: the callers only look for files to tidy up.
[[nodiscard]] std::vector<std::string> FileNamesIn(const std::string& folder);
// True when `folder` (as for FileNamesIn) can be read and holds nothing:
// whatever is put there afterwards is known. A folder that cannot be read,
// or is missing, is not empty as far as this says.
[[nodiscard]] bool FolderHoldsNothing(const std::string& folder);
// Creates one directory level; false when it cannot.
bool CreateDir(const std::string& path);
// Creates every missing level of `dir`, outermost first. A drive or file
// system root counts as present. False when a level cannot be created.
bool ForceDirectories(const std::string& dir);
// The last-write time of the file at `path`, read through a shared
// read-only open: as a packed DOS date and time in local time (none when
// the time has no DOS form), or as a file date (FileModificationDate, to
// the millisecond). None when the file cannot be opened.
[[nodiscard]] std::optional<std::uint32_t> FileAge(const std::string& path);
[[nodiscard]] std::optional<double> FileModificationDate(const std::string& path);
// The file date (local time, as FileModificationDate reads it) of the moment
// `unixSeconds` after 1970-01-01 00:00 UTC; none when it has no such form.
[[nodiscard]] std::optional<double> FileDateOfUnixTime(std::int64_t unixSeconds);

// True when a file may be put at `path` by MoveReplacing without harm to
// anything but a file: nothing is there, or a regular file (not a symbolic
// link, folder or device). Else the reason.
[[nodiscard]] Outcome<> IsReplaceableTarget(const std::string& path);
// What is at a member's target, seen in one look where the system allows:
// whether FileExists holds there, and what IsReplaceableTarget says.
struct TargetLook {
    bool Exists = false;
    Outcome<> Replaceable = Outcome<>::Success();
};
[[nodiscard]] TargetLook LookAtTarget(const std::string& path);
// True when both names lead to one file (after symbolic links, through hard
// links): the same device and file number. False when either is missing.
[[nodiscard]] bool SameFile(const std::string& a, const std::string& b);
// Renames `from` to `to`, replacing a file at `to` in one step: whoever looks
// at `to` sees the old file or the new one, never a part. A hard link at
// `to` is replaced, not written through. Where the system allows, the change
// is on the device when the call returns.
[[nodiscard]] Outcome<> MoveReplacing(const std::string& from, const std::string& to);
// Renames `from` to `to` only when nothing is at `to`, written through like
// MoveReplacing. On failure NameTaken(to) tells whether the name was the
// obstacle.
[[nodiscard]] Outcome<> MoveToFreeName(const std::string& from, const std::string& to);
// Makes the entries of folder `dir` (created, renamed, removed files)
// durable; "" is the current folder. Where every move is written through,
// there is nothing left to do.
[[nodiscard]] Outcome<> SyncDirectory(const std::string& dir);
// Lets the file at `path` be started as a program (chmod a+x). Windows
// starts a file by its name alone: nothing to do there.
[[nodiscard]] Outcome<> MakeExecutable(const std::string& path);
// Removes the file at `path`. False on failure; the callers only tidy up,
// so there is no reason to report.
bool RemoveFile(const std::string& path) noexcept;
// Removes the file at `path` unless a process that created it is still
// writing it (a file opened with FileMode::CreateNew stays marked so until
// its creator closes it or ends, however it ends). For tidying up after a
// run that was killed without touching one that is still going.
bool RemoveFileNoOneWrites(const std::string& path) noexcept;

}  // namespace qarv::platform
