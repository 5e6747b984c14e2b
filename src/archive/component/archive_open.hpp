#pragma once
// Pointing the component at an archive named by a file: a volume of it
// (setup.3 reads setup.1), or a program that carries one behind its own
// image (a single-file setup, see embedded_archive.hpp).
#include <cstdint>
#include <string>

#include "archive/component/cmp_TQarvCompress.hpp"
#include "archive/component/embedded_archive.hpp"

namespace qarv {

// How a file named as an archive was taken.
enum class ArchiveOpening : std::uint8_t {
    Volume,          // the archive whose volume it is
    Embedded,        // the whole archive that a single-file setup carries
    DamagedProgram,  // a single-file setup whose archive is cut short or broken;
                     // nothing opened
    NotAnArchive,    // its volume 1 is missing or does not start like an archive;
                     // nothing opened
};

// What a single-file setup whose archive is cut short or broken says, after
// its host's prefix: a second copy, never another archive, is the remedy.
inline constexpr const char* kDamagedSetupProgram =
    "This setup program is damaged or incomplete; download or copy it again";

// The archive inside `path` when it is a program that carries one, else the
// archive whose volume `path` is, when its volume 1 starts like an archive
// (the rule a program's archive is found by; an empty archive included).
ArchiveOpening OpenArchive(TQarvCompress& archive, const std::string& path);

// Only the first half: points `archive` at the archive inside the program
// `path` when it carries a whole one (where its record says, else, for a
// program made before programs recorded it, where its image ends);
// otherwise leaves `archive` as it was and tells what follows the program's
// image. A loader that records a medium of volumes carries none.
[[nodiscard]] EmbeddedArchiveKind OpenEmbeddedArchive(TQarvCompress& archive, const std::string& path);

}  // namespace qarv
