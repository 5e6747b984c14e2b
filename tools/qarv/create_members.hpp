#pragma once
// What qarv create stores: the files and folders named on its command line
// walked into members, each under the name it is stored by, checked against
// the rules of the systems the archive goes to; the version text stored
// with each; and the lock file that keeps a second run off the output.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "archive/format/archive_names.hpp"
#include "archive/format/archive_format.hpp"
#include "create_options.hpp"

namespace qarv::tool {

struct Candidate {
    std::filesystem::path Source;
    std::string StoredName;
};

// The lock file that keeps a second run off an output whose first file is `firstFile`.
[[nodiscard]] std::string LockFileName(const std::string& firstFile);

// The members in the order they are stored: the installer first, then each
// path given (a folder's files in name order), the same file once, the
// output's own volumes left out. ToolError for a name that cannot be stored;
// each file left out with a warning counts in `warnings`.
[[nodiscard]] std::vector<Candidate> CollectMembers(const CreateOptions& options, const std::filesystem::path& volume1,
                                                    const ArchiveNames& names, NameSystems systems, int& warnings);

// The version text stored with a member: the file's own fixed file version
// (what the version overwrite rules compare it with on the target), the
// text given for all, or none.
[[nodiscard]] std::string MemberVersion(const CreateOptions& options, const Candidate& member, const ArchiveNames& names);

// Refuses (ToolError) two members that the loader would write to one file:
// the same last part of their names, or with `keepFolders` the same whole
// stored path, compared as Windows compares file names (letter case aside,
// for every letter the supported code pages hold), since a medium may run
// there. With `keepFolders` every stored path must also pass the loader's
// rule for stored paths (archive/format/stored_path.hpp).
void RefuseSharedTargets(const std::vector<Candidate>& members, const ArchiveNames& names, bool keepFolders);

// A name as Windows compares file names: UTF-8 text with every lower-case
// letter of Latin-1, Latin Extended-A and Cyrillic (what code pages 1250,
// 1251 and 1252 hold) made upper-case.
[[nodiscard]] std::string WindowsNameKey(std::string_view utf8);

// What the installer, the first member, is: a Windows program (a PE image
// that is no library), a Linux one (an ELF image or a "#!" script), or
// neither; Unknown for a file the writer refuses anyway (larger than a
// member can be).
enum class InstallerKind { Windows, Linux, Neither, Unknown };
[[nodiscard]] InstallerKind KindOfInstaller(const Candidate& installer);

}  // namespace qarv::tool
