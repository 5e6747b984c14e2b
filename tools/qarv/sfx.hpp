#pragma once
// qarv create --sfx: one program made of a loader followed by a one-volume
// archive. The loader finds the archive where its own program image ends.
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
// lists every place looked at when none holds it.
[[nodiscard]] std::string FindLoader(const std::string& nameOrPath);

// Writes OUT all or nothing: the archive goes first to a temporary volume
// beside OUT (ArchivePath(), for the archive writer), then Finish() writes
// the loader's program image and the archive to a temporary file, syncs it,
// makes it executable and moves it over OUT. On any failure the earlier OUT
// stays as it was. Temporaries never outlive the object.
class SelfExtractingOutput {
public:
    SelfExtractingOutput(std::string loaderPath, std::string output);
    ~SelfExtractingOutput();
    SelfExtractingOutput(const SelfExtractingOutput&) = delete;
    SelfExtractingOutput& operator=(const SelfExtractingOutput&) = delete;

    // Whether the loader is a Linux program (ELF): its members are then
    // created by Linux alone.
    [[nodiscard]] bool ForLinux() const;
    // What to give the archive writer; it writes volume 1 there.
    [[nodiscard]] const std::string& ArchivePath() const noexcept { return archivePath_; }
    void Finish();

private:
    std::string loaderPath_;
    std::string output_;
    std::string archivePath_;
    int archiveSlot_ = -1;  // the archive's entry in the interrupt clean-up
};

}  // namespace qarv::tool
