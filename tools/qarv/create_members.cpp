#include "create_members.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "archive/format/stored_path.hpp"
#include "commands.hpp"
#include "output.hpp"
#include "system_paths.hpp"
#include "image/elf_image.hpp"
#include "image/pe_image.hpp"
#include "image/program_layout.hpp"
#include "platform/byte_source.hpp"
#include "util/paths.hpp"
#include "util/strings.hpp"
#include "version/file_version_block.hpp"

namespace qarv::tool {
namespace {

namespace fs = std::filesystem;

// Why a symbolic link cannot be followed to a file, for a warning that names it.
std::string BrokenLinkReason(const std::error_code& error) {
    if (error == std::errc::too_many_symbolic_link_levels) return "a loop of symbolic links";
    if (error == std::errc::no_such_file_or_directory) return "a symbolic link to nothing";
    return "a symbolic link that cannot be followed: " + error.message();
}

// A folder's files, in name order at every level, stored relative to the
// folder with '\' between parts. A link to a file is stored as that file
// under the link's name, as zip does; a link that leads nowhere is named in
// a warning and counted in `warnings`, never passed over in silence.
void Walk(const fs::path& dir, const std::string& prefix, std::vector<Candidate>& out, int& warnings) {
    std::vector<fs::directory_entry> entries(fs::directory_iterator(dir), fs::directory_iterator{});
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return SystemTextOf(a.path().filename()) < SystemTextOf(b.path().filename()); });
    for (const auto& entry : entries) {
        const std::string name = prefix + SystemTextOf(entry.path().filename());
        std::error_code error;
        const bool link = entry.is_symlink(error);
        const fs::file_status target = fs::status(entry.path(), error);
        if (link && error) {
            Print(stderr, "qarv: warning: skipping {}: {}\n", SystemTextOf(entry.path()), BrokenLinkReason(error));
            ++warnings;
        } else if (!link && fs::is_directory(target)) {
            // A link to a folder is not followed: it could lead back into the tree.
            Walk(entry.path(), name + "\\", out, warnings);
        } else if (fs::is_regular_file(target)) {
            out.push_back({entry.path(), name});
        } else {
            Print(stderr, "qarv: skipping {}: not a regular file\n", SystemTextOf(entry.path()));
        }
    }
}

// A file named like what this run writes, in its folder: a volume of the
// archive, the single-file program, the bound loader beside volume 1, or
// the lock file. Left out, or an earlier run's output would be packed into
// the new one (a program inside the folder it is made from grew by a copy
// of itself at every run).
bool IsOwnOutput(const fs::path& file, const fs::path& volume1, const std::string& loaderName) {
    const std::string name = SystemTextOf(file.filename());
    const std::string first = SystemTextOf(volume1.filename());
    const bool own = name == first || name == LockFileName(first) || (!loaderName.empty() && name == loaderName) ||
                     (VolumeNumber(name) && VolumeName(name, 1) == first);
    if (!own) return false;
    std::error_code ec;
    const fs::path outDir = volume1.parent_path().empty() ? fs::path(".") : volume1.parent_path();
    const fs::path fileDir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    return fs::equivalent(outDir, fileDir, ec);
}

// A file's path with its folder's links and "." or ".." resolved, for
// telling the same path given twice. The file's own name is kept: a link is
// a member of its own, even when it leads to a file stored too (a shared
// library's links beside it). Resolving a whole path costs a dozen system
// calls; the files of one folder share its resolved form, so each folder is
// resolved once.
class ResolvedPaths {
public:
    std::string Of(const fs::path& file) {
        std::error_code ec;
        const auto [folder, added] = folders_.try_emplace(file.parent_path().string());
        if (added) folder->second = fs::weakly_canonical(file.has_parent_path() ? file.parent_path() : fs::path("."), ec);
        return (folder->second / file.filename()).string();
    }

private:
    std::unordered_map<std::string, fs::path> folders_;
};

// Why a name cannot be stored, in create's words; the writer has its own
// for a blank or overlong name.
std::string NameFaultText(StoredNameFault fault, NameSystems systems) {
    switch (fault) {
        case StoredNameFault::None:
        case StoredNameFault::Blank:
        case StoredNameFault::TooLong: return {};
        case StoredNameFault::LookupEnd: return fmt::format("a member name cannot hold '{}'", kLookupNameEnd);
        case StoredNameFault::Separator:
            return fmt::format("a file or folder name cannot hold '{}': it separates the folders of a stored name",
                               kStoredNameSeparator);
        case StoredNameFault::ForbiddenCharacter:
            if (systems == NameSystems::Linux) return "a file name cannot hold '/'";
            return fmt::format("Windows cannot create a name that holds any of {}", kWindowsForbiddenCharacters);
        case StoredNameFault::ControlCharacter: return "Windows cannot create a name that holds a control character";
        case StoredNameFault::DeviceName:
            return "Windows reserves that name for a device (CON, PRN, AUX, NUL, COM1-9, LPT1-9), with or without "
                   "an extension";
        case StoredNameFault::TrailingDotOrSpace: return "Windows cannot create a name that ends in a dot or a space";
    }
    return {};
}

// A file or folder name of this system that holds the stored names'
// separator would come out under another name: it is found by matching the
// source's path, from its end, part by part against the name it is stored under.
std::optional<std::string> PartHoldingSeparator(const Candidate& candidate) {
    std::size_t parts = 1;
    for (const char c : candidate.StoredName) parts += c == kStoredNameSeparator ? 1 : 0;
    fs::path path = candidate.Source;
    for (; parts > 0 && path.has_filename(); --parts, path = path.parent_path()) {
        std::string part = SystemTextOf(path.filename());
        if (CheckNamePart(part, NameSystems::FormatOnly) == StoredNameFault::Separator) return part;
    }
    return std::nullopt;
}

}  // namespace

std::string LockFileName(const std::string& firstFile) { return firstFile + ".lock"; }

std::vector<Candidate> CollectMembers(const CreateOptions& options, const fs::path& volume1, const ArchiveNames& names,
                                      NameSystems systems, int& warnings) {
    std::vector<Candidate> found;
    if (!options.Installer.empty()) {
        const fs::path installer = PathOf(options.Installer);
        if (!fs::is_regular_file(installer)) throw ToolError("cannot find the installer " + options.Installer);
        found.push_back({installer, SystemTextOf(installer.filename())});
    }
    for (const std::string& path : options.Paths) {
        const fs::path source = PathOf(path);
        std::error_code error;
        const fs::file_status status = fs::status(source, error);
        if (fs::is_directory(status)) {
            Walk(source, {}, found, warnings);
        } else if (fs::is_regular_file(status)) {
            found.push_back({source, SystemTextOf(source.filename())});
        } else if (std::error_code linkError; fs::is_symlink(fs::symlink_status(source, linkError))) {
            throw ToolError(fmt::format("cannot store {}: {}", path, BrokenLinkReason(error)));
        } else {
            throw ToolError("cannot find " + path);
        }
    }

    // The same path given twice (the installer inside a folder given too) goes in once, where first met.
    std::vector<Candidate> members;
    std::unordered_set<std::string> seen;
    ResolvedPaths resolved;
    for (Candidate& candidate : found) {
        const std::string canonical = resolved.Of(candidate.Source);
        if (seen.contains(canonical)) continue;
        if (IsOwnOutput(candidate.Source, volume1, options.MediumLoaderName)) {
            Print(stderr, "qarv: skipping {}: this run writes it\n", SystemTextOf(candidate.Source));
            continue;
        }
        if (const std::optional<std::string> part = PartHoldingSeparator(candidate))
            throw ToolError(fmt::format("cannot store {}: {}", Shown(*part),
                                        NameFaultText(StoredNameFault::Separator, systems)));
        // Names are stored in the archive's ANSI code page, whatever this system uses.
        const std::optional<std::string> stored = names.ToStored(candidate.StoredName);
        if (!stored)
            throw ToolError(fmt::format("cannot store {}: code page {} has no character for part of the name",
                                        candidate.StoredName, names.CodePage()));
        candidate.StoredName = *stored;
        // Refused here, naming the file as given, rather than by the writer
        // or on the user's machine: the loader would stop on a member that
        // no lookup can find, or that the system cannot create. The writer's
        // own words cover a blank or overlong name.
        const std::string why = NameFaultText(CheckStoredName(candidate.StoredName, systems), systems);
        if (!why.empty())
            throw ToolError(fmt::format("cannot store {}: {}", names.ToShown(candidate.StoredName), why));
        seen.insert(canonical);
        members.push_back(std::move(candidate));
    }
    return members;
}

std::string MemberVersion(const CreateOptions& options, const Candidate& member, const ArchiveNames& names) {
    switch (options.Versions) {
        case VersionSource::Given: {
            const std::optional<std::string> stored = names.ToStored(options.FileVersion);
            if (!stored)
                throw ToolError(fmt::format("cannot store the version {}: code page {} has no character for part of it",
                                            options.FileVersion, names.CodePage()));
            return *stored;
        }
        case VersionSource::None: return {};
        case VersionSource::Resource: break;
    }
    std::string version = FixedFileVersion(SystemTextOf(member.Source));
    if (version.size() > kMaxVersionLength) {
        Print(stderr, "qarv: warning: {}: its file version {} is longer than {} characters; stored without one\n",
                   names.ToShown(member.StoredName), version, kMaxVersionLength);
        version.clear();
    }
    return version;
}

namespace {

// One code point from UTF-8 at `at`, moving past it; a byte that does not
// start a sequence stands for itself (names here are well formed).
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    if (length == 1 || at + length > text.size()) return static_cast<char32_t>(text[at++] & 0xFF);
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (byte(at + i) & 0x3F);
    at += length;
    return code;
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The upper-case letter Windows' table gives for `code`, for the letters of
// the code pages names are stored in.
char32_t WindowsUpper(char32_t code) {
    const auto inPairs = [code](char32_t first, char32_t last) { return code >= first && code <= last; };
    if (inPairs('a', 'z')) return code - 0x20;
    if (inPairs(0xE0, 0xFE) && code != 0xF7) return code - 0x20;  // Latin-1: à..þ
    if (code == 0xFF) return 0x178;                               // ÿ
    // Latin Extended-A: upper and lower case side by side, the lower one
    // odd in these runs and even in the others.
    if (inPairs(0x100, 0x137) && code != 0x130 && code != 0x131) return (code & 1) != 0 ? code - 1 : code;
    if (inPairs(0x14A, 0x177)) return (code & 1) != 0 ? code - 1 : code;
    if (inPairs(0x139, 0x148) || inPairs(0x179, 0x17E)) return (code & 1) == 0 ? code - 1 : code;
    if (code == 0x192) return 0x191;                   // ƒ
    if (inPairs(0x430, 0x44F)) return code - 0x20;     // Cyrillic а..я
    if (inPairs(0x450, 0x45F)) return code - 0x50;     // ѐ..џ
    if (code == 0x491) return 0x490;                   // ґ
    return code;
}

// Whole stored paths compare with either separator between their folders.
std::string PathKey(std::string_view utf8) {
    std::string key = WindowsNameKey(utf8);
    for (char& c : key)
        if (c == '/') c = kStoredNameSeparator;
    return key;
}

}  // namespace

std::string WindowsNameKey(std::string_view utf8) {
    std::string key;
    key.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) AppendUtf8(key, WindowsUpper(NextCodePoint(utf8, at)));
    return key;
}

void RefuseSharedTargets(const std::vector<Candidate>& members, const ArchiveNames& names, bool keepFolders) {
    std::unordered_map<std::string, const Candidate*> firstByTarget;
    for (const Candidate& member : members) {
        const std::string shown = names.ToShown(member.StoredName);
        if (keepFolders) {
            if (const StoredPathFault fault = CheckStoredPath(names.ToSystem(member.StoredName));
                fault != StoredPathFault::None)
                throw ToolError(fmt::format("cannot store {} with --keep-folders: {}", shown, StoredPathFaultText(fault)));
        }
        const std::string target = keepFolders ? names.ToSystem(member.StoredName) : MemberFileName(names.ToSystem(member.StoredName));
        const auto [it, inserted] = firstByTarget.emplace(keepFolders ? PathKey(target) : WindowsNameKey(target), &member);
        if (inserted) continue;
        const std::string first = names.ToShown(it->second->StoredName);
        if (keepFolders)
            throw ToolError(fmt::format("{} and {} would be extracted as one file: Windows does not tell their names "
                                        "apart; nothing written",
                                        first, shown));
        throw ToolError(fmt::format("{} and {} would both be extracted as {}: the loader keeps only the last part of a "
                                    "name, letter case aside; nothing written (--keep-folders keeps their folders)",
                                    first, shown, Shown(target)));
    }
}

InstallerKind KindOfInstaller(const Candidate& installer) {
    std::error_code error;
    // A file too large to be a member is refused by the writer, naming it, before any of it is read.
    if (fs::file_size(installer.Source, error) > static_cast<std::uintmax_t>(kMaxMemberSize) || error)
        return InstallerKind::Unknown;
    platform::FileSource file(SystemTextOf(installer.Source));
    if (IsElfFile(file)) return InstallerKind::Linux;
    std::array<std::uint8_t, 2> start{};
    if (file.ReadAt(0, start) && start[0] == '#' && start[1] == '!') return InstallerKind::Linux;
    const std::optional<ProgramLayout> layout = ReadProgramLayout(file);
    // A library is a PE image too, but Windows starts none as a process.
    if (layout && layout->Kind == ProgramKind::Windows) {
        const std::optional<PeImage> image = PeImage::Read(file);
        return image && !image->IsLibrary() ? InstallerKind::Windows : InstallerKind::Neither;
    }
    return InstallerKind::Neither;
}

}  // namespace qarv::tool
