// Extract: every member named in FilesToProcess, looked up in the
// directory, judged by the overwrite rule when its target exists, decoded
// into a temporary file in ExtractDirectory, size-checked, stamped with its
// stored date and only then moved over its target (or, where the target is
// known to be missing, decoded into a file made under its own name).
#include <algorithm>
#include <optional>
#include <string>

#include "archive/format/EQK.hpp"
#include "archive/format/stored_path.hpp"
#include "archive/component/cmp_TQarvCompress.hpp"
#include "archive/component/member_decoders.hpp"
#include "archive/component/overwrite_rules.hpp"
#include "platform/ansi_text.hpp"
#include "platform/files.hpp"
#include "platform/member_folders.hpp"
#include "platform/work_file.hpp"
#include "util/application.hpp"
#include "util/dates.hpp"
#include "util/paths.hpp"
#include "util/strings.hpp"

namespace qarv {
namespace {

constexpr const char* kMsgCannotSetDate = "Cannot set the date of the file just extracted.";

// Runs a clean-up when its scope ends, on every path.
template <typename F>
class Finally {
public:
    explicit Finally(F f) : action_(std::move(f)) {}
    ~Finally() { action_(); }
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;

private:
    F action_;
};

// The date a member's file is given, in the one form every system sets. A
// date without one (before 1980 or after 2099, as other writers store)
// fails the member, in a test as in an extraction, with one message.
std::uint32_t MemberDosDateTime(const TFileHeaderRec& rec) {
    const std::uint32_t packed = DateTimeToDosDateTime(rec.FileDate());
    if (packed == 0) throw Exception(kMsgCannotSetDate);
    return packed;
}

// Names that a file system may take for one, equal but for letter case,
// hash alike; a name with letters beyond ASCII has none, since how those fold
// is the file system's business.
std::optional<std::uint64_t> AsciiNameHash(const std::string& name) {
    for (const char c : name)
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    return FoldedNameHash(name);
}

// What FFreshNames keeps for a name no other listed member shares: its hash
// with the low bit set (a shared one keeps it cleared, or 0).
constexpr std::uint64_t AloneName(std::uint64_t hash) noexcept { return hash | 1; }

}  // namespace

const std::int32_t* TQarvCompress::ListedEntries() {
    if (FListedEntries) return FListedEntries.get();
    FListedEntries = std::make_unique_for_overwrite<std::int32_t[]>(FFilesToProcess.size());
    for (std::size_t i = 0; i < FFilesToProcess.size(); ++i)
        FListedEntries[i] =
            ExactNames ? FHeaders->IndexOfExactFile(FFilesToProcess[i]) : FHeaders->IndexOfFile(FFilesToProcess[i]);
    return FListedEntries.get();
}

void TQarvCompress::NoteFreshFolder() {
    FFreshNames.reset();
    FFreshCount = 0;
    FFreshFolder.clear();
    if (TestOnly || FFilesToProcess.size() >= INT32_MAX || !platform::FolderHoldsNothing(AddBackSlash(ExtractDirectory)))
        return;
    // The targets of an empty folder are missing, but for a name that a
    // member before them took: for those the folder is looked at (a false
    // match of the hashes only costs that look).
    // An open-addressed table of the hashes seen, half as large again as the list:
    // the list position of the first member of each hash, so that a later
    // one marks both.
    std::size_t room = 16;
    while (room < FFilesToProcess.size() + FFilesToProcess.size() / 2 + 1) room *= 2;
    const std::unique_ptr<std::int32_t[]> firstOf = FreeSlots(room);
    FFreshNames = std::make_unique<std::uint64_t[]>(FFilesToProcess.size());
    FFreshCount = FFilesToProcess.size();
    const std::int32_t* entries = ListedEntries();
    for (std::size_t i = 0; i < FFilesToProcess.size(); ++i) {
        const std::int32_t entry = entries[i];
        if (entry < 0) continue;
        std::optional<std::uint64_t> hash;
        try {
            hash = AsciiNameHash(TargetFileName(std::string(FHeaders->FileNameOf(entry))));
        } catch (const std::exception&) {
        }
        if (!hash) continue;
        const std::uint64_t alone = AloneName(*hash);
        FFreshNames[i] = alone;
        for (std::size_t slot = *hash & (room - 1);; slot = (slot + 1) & (room - 1)) {
            if (firstOf[slot] < 0) {
                firstOf[slot] = static_cast<std::int32_t>(i);
                break;
            }
            std::uint64_t& first = FFreshNames[static_cast<std::size_t>(firstOf[slot])];
            if ((first | 1) != alone) continue;
            first = alone & ~std::uint64_t{1};  // shared: the hash stays for later walks
            FFreshNames[i] = 0;
            break;
        }
    }
    FFreshFolder = ExtractDirectory;
}

bool TQarvCompress::TargetKnownMissing() const {
    // A name no other member shares, in the folder that was empty when the
    // extraction began.
    if (FFreshFolder.empty() || FFreshFolder != ExtractDirectory || FListIndex >= FFreshCount) return false;
    const std::optional<std::uint64_t> hash = AsciiNameHash(FDestName);
    return hash && FFreshNames[FListIndex] == AloneName(*hash);
}

platform::TargetLook TQarvCompress::LookAtTarget(const std::string& target) {
    FTargetMissing = TargetKnownMissing();
    if (FTargetMissing) return {};
    return platform::LookAtTarget(target);
}

void TQarvCompress::Extract() {
    Abort = false;
    FDestStream.reset();
    FSourceStream.reset();
    try {
        // Runs before the handlers below, which is the order hosts see:
        // streams closed, then the list and the target name emptied.
        const Finally listCleanup([this] {
            FFilesToProcess.clear();
            FDestName.clear();
        });
        ExtractListedFiles();
    } catch (const EQKStop&) {
        if (OnAborted) OnAborted(*this);
    } catch (const EAbort&) {
    } catch (...) {
        Abort = true;
        throw;
    }
}

void TQarvCompress::ExtractListedFiles() {
    if (!FHeadersLoaded) ReadHeaders();
    FCurrentVolume = 0;
    FHeaders->InitTotals(FStats);
    FHeaders->SumTotals(FStats);
    // The count is taken once: names a handler adds are not handled, and
    // names it removes make a later pass fail with the list's index error.
    const std::size_t count = FFilesToProcess.size();
    FListedEntries.reset();
    NoteFreshFolder();
    // Decoding ahead pays only when there is a member to decode beside the
    // one in turn. The workers stop, and their unused work files go, before
    // any failure reaches the caller.
    std::optional<MemberDecoders> decoders;
    if (DecodeThreads > 1 && count > 1)
        decoders.emplace(*this, static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(DecodeThreads), count)));
    FDecoders = decoders ? &*decoders : nullptr;
    FListedEntries.reset();  // both have what they need of it
    // The volume stays open from one member to the next, with what was read
    // ahead of the last: members follow one another in the volumes.
    const Finally forgetDecoders([this] {
        FDecoders = nullptr;
        FSourceStream.reset();
        FMadeFolder.clear();
        FFreshNames.reset();
        FFreshCount = 0;
        FFreshFolder.clear();
    });
    for (std::size_t index = 0; index < count; ++index) {
        FSkipFile = false;
        if (index >= FFilesToProcess.size())
            throw Exception("List index out of bounds (" + std::to_string(index) + ")");
        const std::string requested(FFilesToProcess[index]);  // a copy: handlers may change the list
        FListIndex = index;
        try {
            ExtractOneEntry(requested);
        } catch (const EQKStop&) {
            throw;
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& error) {
            if (!OnMemberFailed) throw;
            FDestName.clear();
            OnMemberFailed(*this, requested, error);
        }
        FDestName.clear();
        if (decoders) decoders->Passed(index);
    }
}

std::string TQarvCompress::TargetPath() {
    FDestName = TargetName(FDestName);
    return AddBackSlash(ExtractDirectory) + FDestName;
}

std::string TQarvCompress::TargetName(const std::string& name) const {
    // Flat: only the last component of a stored name (after '\', '/' or ':',
    // on every platform) names the target, so no member can leave
    // ExtractDirectory; a name that reduces to nothing, "." or ".." is
    // refused when the file is created.
    if (!KeepFolders) return MemberFileName(name);
    // Keeping folders: the whole path, once the hostile-path rule has passed it.
    if (const StoredPathFault fault = CheckStoredPath(name); fault != StoredPathFault::None)
        throw EQKCouldNotCreateFile(AddBackSlash(ExtractDirectory) + name, std::string(StoredPathFaultText(fault)));
    return StoredPathBelowFolder(name, PathDelim);
}

bool TQarvCompress::IsSafeTargetName(const std::string& name) const {
    return KeepFolders ? CheckStoredPath(name) == StoredPathFault::None : IsSafeMemberFileName(name);
}

void TQarvCompress::MakeTargetFolders(const std::string& targetPath) const {
    // The extraction folder is the host's and made as it is given; what lies
    // below it comes from the archive and is made without following a link
    // planted there.
    const std::string_view folders = KeepFolders ? StoredPathFolders(FDestName, PathDelim) : std::string_view();
    const std::string levels = folders.empty() ? ExtractFilePath(targetPath) : AddBackSlash(ExtractDirectory);
    (void)platform::ForceDirectories(RemoveBackSlash(levels));
    if (folders.empty()) return;
    if (const Outcome<> made = platform::MakeFoldersBelow(ExtractDirectory, folders); !made)
        throw EQKCouldNotCreateFile(targetPath, made.Reason());
}

// A message is this system's text throughout: its paths are, and a stored
// name it quotes (ANSI text) is converted like the names shown beside it.
ArchiveNames TQarvCompress::Names() const { return FNames ? *FNames : ArchiveNames::ForMedium(*FHeaders); }

std::string TQarvCompress::NameInMessage(const std::string& stored) const {
    return Names().ToSystem(stored);
}

std::string TQarvCompress::StoredNameAsFileName(const std::string& stored) const {
    // Where the system has no ANSI code page, the host's choice or the
    // medium's code page names the file (UTF-8 on Linux), so that the loader
    // and qarv write the same names.
    if (std::optional<std::string> name = Names().ToFileName(stored)) return std::move(*name);
    // Stored names are ANSI text: the system's code page makes them the file
    // names the A calls made of them. A name it does not define names no
    // file; only a test, which writes none, goes on with it as shown.
    if (std::optional<std::string> name = platform::AnsiNameToUtf8(stored)) return std::move(*name);
    const std::string shown = platform::AnsiToUtf8(stored);
    if (!TestOnly)
        throw EQKCouldNotCreateFile(AddBackSlash(ExtractDirectory) + shown,
                                    "The stored name is not text of the system's ANSI code page");
    return shown;
}

std::string TQarvCompress::TargetFileName(const std::string& stored) const {
    return TargetName(StoredNameAsFileName(stored));
}

void TQarvCompress::ExtractOneEntry(const std::string& requested) {
    FStatusesToSkip = 0;
    const std::int32_t found = ExactNames ? FHeaders->IndexOfExactFile(requested) : FHeaders->IndexOfFile(requested);
    if (found < 0) throw EQKFHFileNotInArchive(NameInMessage(requested));
    FCurrentEntry = found;
    FHeldHeader = FHeaders->GetFileHeaders(found);
    FCurrentHeader = &FHeldHeader;
    FCurrentHeader->FillFileStats(FStats);
    if (IsBlank(FDestName)) FDestName = TargetFileName(FCurrentHeader->FHeaderRec.FileName());

    if (OnBeforeExtracting) OnBeforeExtracting(*this, FStats);
    std::string target = TargetPath();

    bool extract = true;
    FLookedTarget.clear();
    if (!TestOnly) {
        FTargetLook = LookAtTarget(target);
        FLookedTarget = target;
    }
    if (!TestOnly && FTargetLook.Exists) {
        extract = ShouldReplaceExisting(Overwrite, target, FCurrentHeader->FHeaderRec);
        if (extract && OnReplace) {
            OnReplace(*this, FStats);
            target = TargetPath();
            FLookedTarget.clear();  // a handler may have changed what is there
        }
    }
    if (FSkipFile) extract = false;
    if (extract) {
        WriteCurrentFile(target);
        // Hosts are told the path rather than left to rebuild it from the rules above.
        if (!TestOnly) FStats.WrittenPath = target;
    }
    if (!FSkipFile) FinishFileStatus();
}

void TQarvCompress::FinishFileStatus() {
    // Each file counts exactly its CompressedSize towards the total: what
    // the reads have not counted yet is added now (all of it for a file
    // left in place).
    FStats.FilePercent = 100;
    AddSaturated(FStats.TotalBytesDone, static_cast<std::int64_t>(FStats.CompressedSize) - FStats.FileBytesDone);
    FStats.FileBytesDone = FStats.CompressedSize;
    FStats.TotalPercent = Percent(FStats.TotalBytesDone, FStats.TotalCompressed);
    FStats.FileDone = true;
    {
        const Finally clearDone([this] { FStats.FileDone = false; });
        if (OnStatus) OnStatus(*this, FStats);
    }
    if (OnAfterExtracting) OnAfterExtracting(*this, FStats);
}

void TQarvCompress::WriteCurrentFile(const std::string& targetPath) {
    if (FDecoders && PlaceDecodedAhead(targetPath)) return;
    const std::unique_ptr<platform::WorkFile> decoded = DecodeCurrentFile(targetPath);
    if (!decoded) return;  // a test writes nothing
    if (const Outcome<> moved = decoded->Commit(); !moved) throw EQKCouldNotCreateFile(targetPath, moved.Reason());
}

std::unique_ptr<platform::WorkFile> TQarvCompress::DecodeCurrentFile(const std::string& targetPath) {
    const TFileHeaderRec& rec = FCurrentHeader->FHeaderRec;
    if (!IsSafeTargetName(FDestName)) throw EQKCouldNotCreateFile(targetPath);

    const std::uint8_t firstVolume = rec.FirstVolume();
    OpenVolume(FSourceStream, firstVolume == 0 ? 1 : firstVolume, FCompressedFile, platform::FileMode::OpenReadShared);
    // A stored 0 stays 0 although volume 1 is open: such a member's LastVolume is 0 too.
    FCurrentVolume = firstVolume;

    // The member is decoded into a new file beside the target, never into
    // the target itself: what is there (a hard link, another run's file)
    // stays untouched until the finished file replaces it in one step. A
    // target known to be missing is the new file itself (see below).
    // A level that cannot be created shows as the failure to create the file.
    std::unique_ptr<platform::WorkFile> temporary;
    FTargetPath = targetPath;
    if (!TestOnly) {
        if (KeepFolders) {
            MakeTargetFolders(targetPath);
        } else if (std::string folder = RemoveBackSlash(ExtractFilePath(targetPath)); folder != FMadeFolder) {
            FMadeFolder.clear();
            if (platform::ForceDirectories(folder)) FMadeFolder = std::move(folder);
        }
        // A worker leaves the target alone: the host's thread looks at it at
        // the member's turn, once the members before it are in place.
        if (!FOnWorker) {
            const Outcome<> replaceable =
                FLookedTarget == targetPath ? FTargetLook.Replaceable : platform::IsReplaceableTarget(targetPath);
            if (!replaceable) throw EQKCouldNotCreateFile(targetPath, replaceable.Reason());
        }
        // A target known to be missing is made under its own name: nothing
        // is there to keep until the member is whole, and the move is saved.
        const bool atTarget = FOnWorker ? FCreateAtTarget : FLookedTarget == targetPath && FTargetMissing;
        Outcome<std::unique_ptr<platform::WorkFile>> created = platform::WorkFile::Create(targetPath, atTarget);
        if (!created) throw EQKCouldNotCreateFile(targetPath, created.Reason());
        temporary = std::move(*created);
        FDestStream = temporary->TakeStream();
    }
    // Runs before the temporary file's removal: the file is closed first.
    const Finally closeDest([this] { FDestStream.reset(); });

    FDecodedBytes = 0;
    FDecodedCrc = 0;
    FSmallestPassedVolume.clear();
    FSmallestPassedSize = -1;
    FCrcRunning = CheckIntegrity && rec.HasIntegrityTag();
    FSourceStream->Seek(rec.DataOffset());  // a negative offset leaves the volume at its start
    // Workers read members far apart: each reads its member's bytes and no
    // more. One thread reading them in turn reads the volume's window on.
    // Members taken together read on to the end of the last of them.
    FSourceStream->LimitReadAhead(FOnWorker && rec.FirstVolume() == rec.LastVolume()
                                      ? std::max(static_cast<std::int64_t>(rec.LastOffset()) + 1, FRunReadEnd)
                                      : -1);
    Decompress();

    if (TestOnly) {
        CheckDecodedFile(FDecodedBytes);
        (void)MemberDosDateTime(rec);
        return nullptr;
    }
    FinishTarget();
    return temporary;
}

bool TQarvCompress::PlaceDecodedAhead(const std::string& targetPath) {
    // What is at the target now, once the members before it are in place,
    // decides as on one thread: a target in the way is met there, in order.
    if (!TestOnly) {
        if (FLookedTarget != targetPath) {
            FTargetLook = platform::LookAtTarget(targetPath);
            FTargetMissing = false;
            FLookedTarget = targetPath;
        }
        if (!FTargetLook.Replaceable) return false;
    }
    const std::int32_t fileBytesBefore = FStats.FileBytesDone;
    const std::int32_t totalBytesBefore = FStats.TotalBytesDone;
    MemberDecoders::Taken taken = FDecoders->Take(FListIndex, FCurrentEntry, targetPath, *this);
    if (!taken.Decoded && !taken.Error) {
        // This thread decodes it: the reads count again from the start, and
        // the status calls already made are not made twice.
        FStats.FileBytesDone = fileBytesBefore;
        FStats.TotalBytesDone = totalBytesBefore;
        FStatusesToSkip = taken.Replayed;
        return false;
    }
    AddSaturated(FStats.TotalBytesDone, static_cast<std::int64_t>(taken.FileBytesDone) - FStats.FileBytesDone);
    FStats.FileBytesDone = taken.FileBytesDone;
    FCompressedFile = taken.LastVolume;
    // What failed on the worker fails here, as it would have on this thread,
    // however the fault would go a second time.
    if (taken.Error) std::rethrow_exception(taken.Error);
    if (TestOnly || !taken.File) return true;  // a worker put it in place
    FTargetPath = targetPath;
    if (const Outcome<> moved = taken.File->Commit(); !moved) throw EQKCouldNotCreateFile(targetPath, moved.Reason());
    return true;
}

// The status call the write handler makes for a block, for a block a worker wrote.
void TQarvCompress::ReplayBlockStatus(std::int32_t fileBytesDone) {
    if (Abort) throw EQKStop();
    Application().ProcessMessages();
    AddSaturated(FStats.TotalBytesDone, static_cast<std::int64_t>(fileBytesDone) - FStats.FileBytesDone);
    FStats.FileBytesDone = fileBytesDone;
    FStats.FilePercent = Percent(FStats.FileBytesDone, FStats.CompressedSize);
    FStats.TotalPercent = Percent(FStats.TotalBytesDone, FStats.TotalCompressed);
    if (OnStatus) OnStatus(*this, FStats);
}

// Checks, dates and closes the decoded file while it still has its temporary name.
void TQarvCompress::FinishTarget() {
    const TFileHeaderRec& rec = FCurrentHeader->FHeaderRec;
    try {
        FDestStream->Flush();
        // Written from its start, in order: its size is where the writing ended.
        CheckDecodedFile(FDestStream->Position());
        if (!FDestStream->SetLastWriteDosDateTime(MemberDosDateTime(rec))) throw Exception(kMsgCannotSetDate);
        FDestStream->Close();
    } catch (const platform::EFWriteError& e) {
        throw EQKCouldNotWriteFile(FTargetPath, e.Reason);
    }
}

void TQarvCompress::CheckDecodedFile(std::int64_t decodedSize) {
    const TFileHeaderRec& rec = FCurrentHeader->FHeaderRec;
    const bool sizeWrong = decodedSize != rec.OriginalSize();
    if (!sizeWrong && !(FCrcRunning && FDecodedCrc != rec.IntegrityCrc())) return;
    // Fewer bytes than recorded, and a volume passed on the way: the data
    // went on in the next volume too early. Only a member that fails is
    // blamed on it, since a writer may have recorded the size loosely.
    // (FileBytesDone saturates at the largest size a record can state.)
    if (FStats.FileBytesDone < rec.CompressedSize() && !FSmallestPassedVolume.empty())
        throw EQKDiskFileTooShort(FSmallestPassedVolume, NameInMessage(rec.FileName()));
    if (sizeWrong) throw EQKWrongDecompressedSize(NameInMessage(rec.FileName()));
    throw EQKIntegrityCheckFailed(NameInMessage(rec.FileName()));
}

}  // namespace qarv
