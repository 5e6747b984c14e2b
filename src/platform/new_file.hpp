#pragma once
// Creating output files that can never be someone else's file: the archive
// writer fills fresh files and only replaces its targets once they are complete.
#include <cstdio>
#include <string>

namespace qarv {

// Creates `path` for binary writing only when nothing (no file, no symbolic
// link) exists there yet. nullptr on failure, with errno set.
[[nodiscard]] std::FILE* CreateNewFile(const std::string& path) noexcept;

// Renames `from` to `to`, replacing a file already at `to`. False on failure, with errno set.
[[nodiscard]] bool RenameReplacing(const std::string& from, const std::string& to) noexcept;

}  // namespace qarv
