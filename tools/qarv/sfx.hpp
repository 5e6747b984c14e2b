#pragma once
// qarv create --sfx: one program made of a loader followed by a one-volume
// archive, which the archive writer writes in one pass. The loader finds the
// archive where its own program image ends.
#include <cstdint>
#include <string>
#include <vector>

namespace qarv::tool {

// The loaders that --sfx knows by name, and the file names under which the
// packages install them.
struct NamedLoader {
    const char* Name;           // windows, windows-i686, linux
    const char* InstalledName;  // in <prefix>/lib/qarv/loaders/
    const char* ZipName;        // beside qarv.exe in the Windows .zip; empty: none
    const char* BuildPreset;    // the preset whose build tree holds it
    const char* BuiltName;      // in build/<preset>/src/loader/
};
[[nodiscard]] const std::vector<NamedLoader>& NamedLoaders();

// The loader file for a name or a path: a path is used as given; a name is
// looked up in $QARV_LOADER_DIR, the installed loaders beside this program,
// the Windows .zip's layout and the build tree, in that order. A ToolError
// lists every place looked at when none holds it; a path that names no file
// is a usage error on --sfx (CLI::ValidationError).
[[nodiscard]] std::string FindLoader(const std::string& nameOrPath);

// The program image of the loader at `loaderPath`, as its headers describe
// it: what goes in front of the archive. A file that is not a program is a
// usage error on --sfx (CLI::ValidationError).
[[nodiscard]] std::vector<std::uint8_t> ReadLoaderImage(const std::string& loaderPath);

}  // namespace qarv::tool
