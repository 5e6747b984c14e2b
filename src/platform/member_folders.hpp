#pragma once
// The folders of a member that keeps its stored folders, made (or looked
// into) inside the extraction folder without ever following a link planted
// there.
#include <string>
#include <string_view>

#include "util/outcome.hpp"

namespace qarv::platform {

// Makes every missing level of `folders` (parts joined by the platform's
// delimiter, each already checked as a plain name: no "", "." or "..")
// inside `root`, outermost first. Each level is entered without following a
// link: a symbolic link (Windows: any reparse point, a junction too) or a
// file where a folder belongs fails the call, naming the level, so that no
// file below it can land outside `root`. `root` itself is taken as it is.
// POSIX: mkdirat and openat with O_NOFOLLOW | O_DIRECTORY from one level's
// descriptor to the next.
[[nodiscard]] Outcome<> MakeFoldersBelow(const std::string& root, std::string_view folders);
// True when every level of `folders` already is a folder inside `root`,
// each entered as MakeFoldersBelow enters it, never through a link; nothing
// is made. How a tool looks below `root` for what an earlier run left.
[[nodiscard]] bool FoldersBelowExist(const std::string& root, std::string_view folders);

}  // namespace qarv::platform
