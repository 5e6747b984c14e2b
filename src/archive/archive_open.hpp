#pragma once
// Pointing the component at an archive named by a file: a volume of it
// (setup.3 reads setup.1), or a program that carries one behind its own
// image (a single-file setup, see embedded_archive.hpp).
#include <string>

#include "archive/cmp_TQarvCompress.hpp"

namespace qarv {

// The archive inside `path` when it is a program that carries one, else the
// archive whose volume `path` is.
void OpenArchive(TQarvCompress& archive, const std::string& path);

// Only the first half: points `archive` at the archive inside the program
// `path` and returns true when it carries one; otherwise leaves `archive`
// as it was and returns false.
[[nodiscard]] bool OpenEmbeddedArchive(TQarvCompress& archive, const std::string& path);

}  // namespace qarv
