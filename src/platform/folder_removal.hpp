#pragma once
// Removing the loader's private folder with everything in it, including
// what the installer wrote there.
#include <string>

namespace qarv::platform {

// Removes the folder and all it holds; true when it is gone. Symbolic links
// inside are removed, never followed. Windows: files still in use (an
// installer's helper that is just ending) are tried again for a few
// seconds, and what still cannot go is left to be removed at the next
// restart, where the system allows it.
bool RemoveFolderTree(const std::string& path);

}  // namespace qarv::platform
