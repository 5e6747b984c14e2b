#pragma once
// Replacing a set of files so that a crash or a failure leaves either the old
// set or the new one: bytes forced to the device before any name changes,
// moves that never clobber what they were not meant to, and the folder's own
// entries made durable once the names are in place.
#include <cstdio>
#include <string>

#include "platform/files.hpp"  // RemoveFile

namespace qarv::platform {

// Flushes the stream and forces the file's bytes to the device. False on failure, with errno set.
[[nodiscard]] bool SyncFile(std::FILE* file) noexcept;

// Makes the entries of folder `dir` (created, renamed, removed files) durable.
// Where the system keeps them durable with each move, there is nothing to do.
[[nodiscard]] bool SyncDirectory(const std::string& dir) noexcept;

// Moves `from` to `to`, replacing a file already at `to`, the change written
// through to the device where the system allows. False on failure, with errno set.
[[nodiscard]] bool MoveReplacing(const std::string& from, const std::string& to) noexcept;

// Moves `from` to `to` only when nothing exists at `to` (errno EEXIST otherwise).
[[nodiscard]] bool MoveToFreeName(const std::string& from, const std::string& to) noexcept;

}  // namespace qarv::platform
