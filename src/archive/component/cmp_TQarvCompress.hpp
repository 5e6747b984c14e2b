#pragma once
// TQarvCompress: the archive component. It holds the archive path, the
// directory of volume 1, the list of members to extract, the overwrite
// policy and the statistics record, and feeds its own decoder from the
// archive's volumes through its read and write handlers.
//
// Calling order of a host: set CompressedFile; optionally ReadHeaders (else
// GetFileCount / GetFileStats / Extract read the directory when first
// needed); set ExtractDirectory, Overwrite and FilesToProcess; call Extract.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/format/TlzhFileStats.hpp"
#include "archive/format/archive_names.hpp"
#include "archive/format/cmp_TFileHeaders.hpp"
#include "codec/cmp_TQarvStreamCompress.hpp"
#include "platform/TFileStream.hpp"
#include "platform/files.hpp"
#include "util/name_list.hpp"

namespace qarv {
namespace platform {
class WorkFile;
}

class MemberDecoders;

enum class TOverwriteType : std::uint8_t {
    owAlways = 0,       // always replace
    owNever = 1,        // keep the existing file
    owVersion = 2,      // replace when the stored version is newer
    owDate = 3,         // replace when the existing file is strictly older
    owVersionDate = 4,  // newer version replaces; equal versions fall back to the date
};
using enum TOverwriteType;

class TQarvCompress;

using TlzhFileStatsEvent = std::function<void(TQarvCompress& QarvCompress, const TlzhFileStats& FileStats)>;
// Asks the host where volume DiskNumber is: Path arrives as the directory
// where it was looked for (no trailing delimiter) and may be changed.
using TlzhNewDiskEvent = std::function<void(TQarvCompress& QarvCompress, std::int32_t DiskNumber, std::string& Path)>;
using TNotifyEvent = std::function<void(TComponent& Sender)>;
// A member of FilesToProcess failed: the list entry and what it raised.
using TMemberFailedEvent = std::function<void(TQarvCompress& QarvCompress, const std::string& Requested, const std::exception& Error)>;

// What a host that wants the machine used asks for in DecodeThreads: one
// thread per core the process may run on (its affinity, as taskset or start
// /affinity leave it, and on Linux a control group's CPU quota), at most 8
// (past that the disk, not the decoder, is the limit).
[[nodiscard]] std::int32_t MachineDecodeThreads() noexcept;

class TQarvCompress : public TQarvStreamCompress {
public:
    explicit TQarvCompress(TComponent* Owner = nullptr);
    ~TQarvCompress() override;

    // --- directory --------------------------------------------------------
    // Opens CompressedFile (read-only, shared with any other opener) and
    // reads the directory, whether or not it was read before.
    void ReadHeaders();
    [[nodiscard]] std::int32_t GetFileCount();
    // The statistics of entry Index as a copy; rewrites the component's own
    // record (totals reset). EQKInvalidFileIndex outside 0..count-1.
    [[nodiscard]] TlzhFileStats GetFileStats(std::int32_t Index);

    // --- extraction -------------------------------------------------------
    // Extracts every member named in FilesToProcess into ExtractDirectory,
    // then empties the list. Returns normally when done or when stopped
    // through Abort (OnAborted fires) or EAbort; raises on any other failure.
    // Each member is written to a temporary file beside its target and
    // moved over the target only once complete, checked and dated: a
    // failure or stop leaves the target as it was and removes the temporary
    // file. Members finished before it stay.
    void Extract();

    // --- volume access (used by Extract; its read and write handlers) -----
    // Opens volume N of the archive that FileName names, asking OnNewDisk
    // (at most four times) where a missing one is. FileName becomes the
    // opened volume's full name.
    // Through VolumeSource when a host gave one.
    void OpenVolume(std::unique_ptr<TStream>& Stream, std::int32_t N, std::string& FileName, platform::FileMode Mode);
    void ExtractOnReadBuffer(TQarvStreamCompress& QSK, TQSKBuffer& Buf, std::int32_t& BIB);
    // Raises EQKCouldNotWriteFile when a block cannot be written.
    void ExtractOnWriteBuffer(TQarvStreamCompress& QSK, TQSKBuffer& Buf, std::int32_t BIB);

    // --- properties -------------------------------------------------------
    // Set by a host to stop Extract at the next block written; cleared when
    // Extract starts and set by it when it fails.
    bool Abort = false;
    // The path of volume 1 (any other path is given the extension ".1").
    // During an extraction it names the volume in use.
    [[nodiscard]] const std::string& CompressedFile() const noexcept { return FCompressedFile; }
    // Takes V with its extension replaced by ".1"; a path naming the same
    // archive (letter case of a-z aside) changes nothing, otherwise the
    // directory has to be read again.
    void SetCompressedFile(std::string_view V);
    // A self-extracting program: volume 1 is the program file itself, under
    // its own name, and the archive begins `offset` bytes into it.
    void SetEmbeddedArchive(std::string_view programFile, std::int64_t offset);
    std::string ExtractDirectory;
    // Where the archive begins inside the file of volume 1 (a
    // self-extracting program: the loader's bytes, then the archive). Every
    // offset the archive stores counts from there; other volumes start at
    // their first byte. Changing CompressedFile keeps it.
    std::int64_t ArchiveOffset = 0;
    // Where the bytes of volume N, found under `fileName`, come from when a
    // host supplies them: a host that has checked the medium hands out
    // readers of the very files it checked, so that nothing is read that was
    // not. A reader's position 0 is where the archive begins in its file
    // (ArchiveOffset into volume 1). It raises what a failed open raises.
    // Unset, the component opens each volume by its name.
    std::function<std::unique_ptr<TStream>(std::int32_t volume, const std::string& fileName)> VolumeSource;
    // Names of the members to extract; text after a ';' in an entry is
    // ignored by the lookup. Hosts may add to it directly. Kept compactly
    // (util/name_list.hpp): a list of every member of a large archive costs
    // about the names' own bytes.
    [[nodiscard]] NameList& FilesToProcess() noexcept { return FFilesToProcess; }
    [[nodiscard]] const NameList& FilesToProcess() const noexcept { return FFilesToProcess; }
    // Drops the blank entries from L itself, then makes the component's list
    // a copy of what remains.
    void SetFilesToProcess(std::vector<std::string>& L);
    void SetFilesToProcess(std::vector<std::string>&& L) { SetFilesToProcess(L); }
    TOverwriteType Overwrite = owAlways;
    // Checks each tagged member's CRC-32 after its size check and raises
    // EQKIntegrityCheckFailed when it differs. Untagged members pass as before.
    bool CheckIntegrity = false;
    // A requested name gets the member stored under it byte for byte when
    // there is one, not the first whose name equals it letter case aside:
    // on a file system that tells them apart, both can be written.
    bool ExactNames = false;
    // Decodes and checks the listed members without writing anything: no
    // target is looked at or created and no date is set; events fire as in
    // a real extraction.
    bool TestOnly = false;
    // How many threads decode members. With more than one, worker threads
    // decode the members after the current one ahead of their turn, each
    // into a work file; every event still fires on the caller's thread in
    // the order of one thread, each member's overwrite rule is decided at
    // its turn, and members are moved into place in list order. A failure
    // leaves the members before it in place and none after it, as with one
    // thread; a member a worker failed on fails at its turn with the error
    // the worker met, however the fault would go a second time. A member
    // whose volume a worker cannot find is decoded at its turn on the
    // caller's thread, where OnNewDisk can be asked. Progress reaches the
    // caller's thread without a lock per block: its status calls for a
    // member decoded ahead come when the member is done, or every 40 ms.
    std::int32_t DecodeThreads = 1;
    // Writes each member under its whole stored path below ExtractDirectory,
    // making its folders there, instead of under the last part of its name
    // (a medium's MediumOptions::KeepFolders). Every path is checked by the
    // hostile-path rule (stored_path.hpp) and its folders are made without
    // following links; a path the rule refuses fails its member with
    // EQKCouldNotCreateFile. Target names (SetDestName, DestName) are then
    // such paths, with this system's delimiter.
    bool KeepFolders = false;
    // Set by a host whose handlers skip a member or rename its target only
    // when another member's name is like it (letter case aside), and never
    // change ExtractDirectory, and that goes on after a failure
    // (OnMemberFailed): a worker may then put a member in place as soon as
    // it is whole, when nothing can stand in its way (the folder was empty
    // when Extract began and no other member's name is like it). Every
    // member still ends as with one thread, and events keep their order;
    // only the moment a file appears is earlier.
    bool PlaceAhead = false;

    // A host may call this from OnBeforeExtracting or OnReplace to leave the
    // current member alone: it is neither written nor reported as done.
    void SetSkipFile(bool skip) noexcept { FSkipFile = skip; }
    [[nodiscard]] bool SkipFile() const noexcept { return FSkipFile; }
    // A host may call this from OnBeforeExtracting or OnReplace to give the
    // current member another target name in ExtractDirectory (a name in the
    // system's own form, say); only its last path component is used, or
    // under KeepFolders the whole path, checked as a stored one.
    void SetDestName(std::string name) { FDestName = std::move(name); }
    // The file name the member stored as `stored` gets in ExtractDirectory
    // unless a host gives another: its last part, in this system's form.
    // EQKCouldNotCreateFile when this system cannot name it.
    [[nodiscard]] std::string TargetFileName(const std::string& stored) const;
    [[nodiscard]] const std::string& DestName() const noexcept { return FDestName; }

    [[nodiscard]] const TFileHeaders& Headers() const noexcept { return *FHeaders; }
    [[nodiscard]] bool HeadersLoaded() const noexcept { return FHeadersLoaded; }

    // How the directory's names read as text in the messages of the errors
    // raised: the host's choice (a code page the user gave, say); without
    // one, the code page the medium records, else the default.
    void SetNames(const ArchiveNames& names) { FNames = names; }

    // --- events -----------------------------------------------------------
    // The end-of-file OnStatus and OnAfterExtracting tell where the member
    // was written: TlzhFileStats::WrittenPath.
    TNotifyEvent OnAborted;
    TlzhFileStatsEvent OnAfterAdding;   // never fired by this component
    TlzhFileStatsEvent OnBeforeAdding;  // never fired by this component
    TlzhFileStatsEvent OnAfterExtracting;
    TlzhFileStatsEvent OnBeforeExtracting;
    TlzhFileStatsEvent OnListing;       // never fired by this component
    TlzhNewDiskEvent OnNewDisk;
    TlzhFileStatsEvent OnReplace;
    TlzhFileStatsEvent OnStatus;
    // When assigned, a member that fails (anything but a stop through Abort
    // or EAbort) is handed to it and Extract goes on with the next one: its
    // file stays as it was, and no other event fires for it afterwards.
    // Unassigned, the first failure ends Extract.
    TMemberFailedEvent OnMemberFailed;

private:
    friend class MemberDecoders;
    // Decoding into work files ahead of the turn, used by the workers of
    // MemberDecoders: the member's decoded, checked and dated work file, not
    // yet moved over its target (none in a test).
    [[nodiscard]] std::unique_ptr<platform::WorkFile> DecodeCurrentFile(const std::string& targetPath);
    // Puts the member in turn in place from what a worker decoded, replaying
    // its progress; false when this thread must decode it.
    [[nodiscard]] bool PlaceDecodedAhead(const std::string& targetPath);
    void ReplayBlockStatus(std::int32_t fileBytesDone);

    void ExtractListedFiles();
    void ExtractOneEntry(const std::string& requested);
    void WriteCurrentFile(const std::string& targetPath);
    void CheckDecodedFile(std::int64_t decodedSize);
    void NotePassedVolume();
    void FinishTarget();
    [[nodiscard]] std::int32_t ReadSource(TQSKBuffer& Buf, std::int32_t count);
    [[nodiscard]] std::string TargetPath();
    // The target below ExtractDirectory that a name in this system's form
    // gives: its last part, or its checked whole path under KeepFolders.
    [[nodiscard]] std::string TargetName(const std::string& name) const;
    [[nodiscard]] bool IsSafeTargetName(const std::string& name) const;
    // Makes the folder the current member's target lies in.
    void MakeTargetFolders(const std::string& targetPath) const;
    [[nodiscard]] std::string StoredNameAsFileName(const std::string& stored) const;
    // The host's names (SetNames), else those of the medium's code page.
    [[nodiscard]] ArchiveNames Names() const;
    [[nodiscard]] std::string NameInMessage(const std::string& stored) const;
    void FinishFileStatus();

    std::int32_t FCurrentVolume = 0;
    std::unique_ptr<platform::TFileStream> FDestStream;
    const TFileHeader* FCurrentHeader = nullptr;
    TFileHeader FHeldHeader;  // the copy of its entry FCurrentHeader points to
    TlzhFileStats FStats;
    bool FHeadersLoaded = false;
    std::unique_ptr<TStream> FSourceStream;
    std::string FCompressedFile;
    // The program file that is volume 1 of an embedded archive; empty otherwise.
    std::string FProgramFile;
    std::string FDestName;
    std::optional<ArchiveNames> FNames;
    std::string FTargetPath;  // where the member being written goes, for errors
    // What the host's thread found at the member's target at its turn, and
    // the path it looked at: the overwrite rule and the check before
    // creating share one look.
    platform::TargetLook FTargetLook;
    std::string FLookedTarget;
    // The folder this component last made sure of: members of one folder
    // follow one another, and it is not looked at again for each.
    std::string FMadeFolder;
    // When ExtractDirectory (FFreshFolder) was empty as the extraction
    // began: per list position, the hash of the target name it had then,
    // its low bit set when that name is the only one of its kind in the
    // list (and the target therefore missing); 0 when nothing is known.
    std::unique_ptr<std::uint64_t[]> FFreshNames;
    std::size_t FFreshCount = 0;
    // Whether list position `index` has a target name no other member shares.
    [[nodiscard]] bool FreshNameAlone(std::size_t index) const noexcept {
        return index < FFreshCount && (FFreshNames[index] & 1) != 0;
    }
    std::string FFreshFolder;
    void NoteFreshFolder();
    // The directory entry of each listed name as the list stood when the
    // extraction began (-1 for a name the directory lacks), looked up once
    // for the check of a fresh folder and the workers alike; each member
    // is still looked up at its turn, since handlers may change the list.
    [[nodiscard]] const std::int32_t* ListedEntries();
    std::unique_ptr<std::int32_t[]> FListedEntries;
    [[nodiscard]] bool TargetKnownMissing() const;
    // Looks at the target, or knows it missing without a look (FTargetMissing).
    [[nodiscard]] platform::TargetLook LookAtTarget(const std::string& target);
    bool FTargetMissing = false;
    // On a worker: the member it decodes is made under its target's name;
    // where the reads of the members it took together end (none when negative).
    bool FCreateAtTarget = false;
    std::int64_t FRunReadEnd = -1;
    // Shared with the worker components of an extraction, which only read it.
    std::shared_ptr<TFileHeaders> FHeaders;
    NameList FFilesToProcess;
    bool FSkipFile = false;
    std::int64_t FDecodedBytes = 0;  // bytes the current member decoded to
    std::uint32_t FDecodedCrc = 0;   // their CRC-32, kept while CheckIntegrity applies
    bool FCrcRunning = false;
    // The smallest volume the read handler ran to the end of before the
    // current member's last one: a member that comes out wrong after fewer
    // bytes than it has was cut by a short volume, and that one is named.
    std::string FSmallestPassedVolume;
    std::int64_t FSmallestPassedSize = -1;

    // Decoding ahead (DecodeThreads above 1): the workers of the running
    // extraction, the list position of the member in turn and the status
    // calls already replayed for it, which a decode on this thread leaves out.
    MemberDecoders* FDecoders = nullptr;
    std::size_t FListIndex = 0;
    std::int32_t FCurrentEntry = -1;  // directory index of the member in turn
    std::int32_t FStatusesToSkip = 0;
    // Set on a worker's component: it processes no messages (the host's
    // window belongs to the host's thread), stops when FCancel is set, and
    // keeps its volumes open from one member to the next.
    bool FOnWorker = false;
    const std::atomic<bool>* FCancel = nullptr;
    std::int32_t FOpenVolume = 0;  // the volume FSourceStream holds, on a worker
};

}  // namespace qarv
