#pragma once
// The archive the user named, opened for a command, and the names of its
// members under the --codepage option. The conversion itself is the archive
// layer's (archive/archive_names.hpp), shared with the loader.
#include <string>

#include "archive/format/archive_names.hpp"
#include "archive/component/cmp_TQarvCompress.hpp"
#include "util/code_pages.hpp"

namespace CLI {
class App;
}

namespace qarv::tool {

// --codepage left out: the code page the medium records, else 1252.
inline constexpr int kCodePageAsRecorded = 0;

// The names of an opened archive: `codePage` when the user gave one, else
// as the medium records (its directory is read for that). The component
// takes them too, for the names its messages quote.
[[nodiscard]] ArchiveNames NamesOf(TQarvCompress& compress, int codePage);

// Adds --codepage N to a command; unknown code pages are usage errors.
void AddCodePageOption(CLI::App& command, int& codePage);

// Points `archive` at the archive the user named (a volume of it, or a
// single-file setup). What cannot be one is refused before the component
// reads it, naming the file as the user gave it: a folder, a file that
// cannot be opened, one that is not an archive, a damaged single-file setup.
void OpenNamedArchive(TQarvCompress& archive, const std::string& path);

}  // namespace qarv::tool
