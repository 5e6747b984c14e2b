// Volume access and the decoder's two handlers: the read handler feeds the
// current member's compressed bytes, volume after volume, up to its last
// data byte; the write handler honours Abort, writes each decoded block and
// reports progress. A failed read or write is raised where it happens,
// naming the file and the system's reason.
#include <algorithm>

#include "archive/format/EQK.hpp"
#include "archive/format/archive_format.hpp"
#include "archive/component/cmp_TQarvCompress.hpp"
#include "archive/medium/medium_mismatch.hpp"
#include "platform/files.hpp"
#include "util/application.hpp"
#include "util/crc32.hpp"
#include "util/paths.hpp"

namespace qarv {
namespace {

// OnNewDisk is asked at most this many times for one volume.
constexpr int kVolumeAttempts = 4;
// A volume that opens but yields no byte from its start is opened and read
// again up to this many times (a host may be swapping the medium); then the
// read handler gives up with EQKCannotOpenCorrectPartition for it instead of
// retrying without end.
constexpr int kEmptyVolumeReads = 4;

// The directory the host is told a missing volume was looked for in: the
// directory part without its trailing delimiter. A POSIX root keeps its "/",
// which would otherwise turn into the empty (current) directory.
std::string PromptDirectory(const std::string& fileName) {
    const std::string dir = ExtractFilePath(fileName);
    std::string path = RemoveBackSlash(dir);
    return path.empty() ? dir : path;
}

}  // namespace

void TQarvCompress::OpenVolume(std::unique_ptr<TStream>& Stream, std::int32_t N, std::string& FileName,
                               platform::FileMode Mode) {
    // The volume read last stays open through an extraction: members follow
    // one another through the volumes, so each is opened once per reader.
    if (Stream && FOpenVolume == N) return;
    for (int attempt = 1;; ++attempt) {
        Stream.reset();
        FileName = N == 1 && !FProgramFile.empty() ? FProgramFile : VolumeName(FileName, N);
        bool found = platform::FileExists(FileName);
        if (!found) {
            if (!OnNewDisk) throw EQKCannotOpenCorrectPartition(N);
            std::string path = PromptDirectory(FileName);
            OnNewDisk(*this, N, path);
            FileName = AddBackSlash(path) + ExtractFileName(FileName);
            found = platform::FileExists(FileName);
        }
        if (found) {
            try {
                if (VolumeSource)
                    Stream = VolumeSource(N, FileName);
                else
                    Stream = std::make_unique<platform::TFileStream>(FileName, Mode, N == 1 ? ArchiveOffset : 0);
                FOpenVolume = N;
            } catch (const EMediumMismatch&) {
                throw;  // already names the volume and what is wrong with it
            } catch (const std::exception&) {
                throw EQKCouldNotOpenCompressedFile(FileName);
            }
            return;
        }
        if (attempt >= kVolumeAttempts) throw EQKCannotOpenCorrectPartition(N);
    }
}

std::int32_t TQarvCompress::ReadSource(TQSKBuffer& Buf, std::int32_t count) {
    try {
        return static_cast<std::int32_t>(FSourceStream->Read(Buf.data(), static_cast<std::size_t>(count)));
    } catch (const platform::EFReadError& e) {
        throw EQKCouldNotReadDiskFile(FCompressedFile, e.Reason);
    }
}

void TQarvCompress::ExtractOnReadBuffer(TQarvStreamCompress&, TQSKBuffer& Buf, std::int32_t& BIB) {
    if (!FSourceStream) throw Exception("Sourcefile is nil in ExtractOnReadBuffer");
    const TFileHeaderRec& rec = FCurrentHeader->FHeaderRec;
    const auto inLastVolume = [&] { return rec.LastVolume() == FCurrentVolume; };
    // How much of the member the current volume may still give from the
    // current position: a full block, or up to and including LastOffset in
    // the member's last volume (0 once that byte has been read).
    const auto blockFromHere = [&]() -> std::int32_t {
        if (!inLastVolume()) return kQSKBufferSize;
        const std::int64_t left = static_cast<std::int64_t>(rec.LastOffset()) - FSourceStream->Position() + 1;
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 0, kQSKBufferSize));
    };

    std::int32_t count = blockFromHere();
    if (count == 0) {  // the member's data is exhausted
        BIB = 0;
        return;
    }
    BIB = ReadSource(Buf, count);
    if (BIB < count) {  // the volume has ended
        // In the member's last volume the data should have gone on up to
        // LastOffset: this volume is short, and no later one holds the rest.
        if (inLastVolume()) throw EQKDiskFileTooShort(FCompressedFile, NameInMessage(rec.FileName()));
        NotePassedVolume();
        ++FCurrentVolume;
        if (BIB == 0) {
            for (int reads = 1;; ++reads) {
                OpenVolume(FSourceStream, FCurrentVolume, FCompressedFile, platform::FileMode::OpenReadShared);
                FSourceStream->Seek(0);
                // The new volume may be the member's last: it gives no more
                // than up to LastOffset, never the next member's bytes.
                count = blockFromHere();
                if (count == 0) break;
                BIB = ReadSource(Buf, count);
                if (BIB > 0) break;
                if (reads >= kEmptyVolumeReads) {
                    if (inLastVolume()) throw EQKDiskFileTooShort(FCompressedFile, NameInMessage(rec.FileName()));
                    throw EQKCannotOpenCorrectPartition(FCurrentVolume);
                }
            }
        } else {
            // The bytes already read go out now; the next call reads the new volume.
            OpenVolume(FSourceStream, FCurrentVolume, FCompressedFile, platform::FileMode::OpenReadShared);
            FSourceStream->Seek(0);
        }
    }
    if (!FOnWorker) Application().ProcessMessages();
    AddSaturated(FStats.FileBytesDone, BIB);
    AddSaturated(FStats.TotalBytesDone, BIB);
}

// Volumes of one set are written to one size, so of the volumes a member ran
// through, the one that ended early is the smallest.
void TQarvCompress::NotePassedVolume() {
    const std::int64_t size = FSourceStream->Position();
    if (FSmallestPassedSize >= 0 && size >= FSmallestPassedSize) return;
    FSmallestPassedSize = size;
    FSmallestPassedVolume = FCompressedFile;
}

void TQarvCompress::ExtractOnWriteBuffer(TQarvStreamCompress&, TQSKBuffer& Buf, std::int32_t BIB) {
    if (Abort || (FCancel && FCancel->load(std::memory_order_relaxed))) throw EQKStop();
    if (!FOnWorker) Application().ProcessMessages();
    const std::size_t count = static_cast<std::size_t>(BIB);
    FDecodedBytes += BIB;
    if (FCrcRunning) FDecodedCrc = Crc32({Buf.data(), count}, FDecodedCrc);
    if (!TestOnly) {
        if (!FDestStream) throw Exception("OnWriteBuffer has Nil DestFile");
        try {
            (void)FDestStream->Write(Buf.data(), count);
        } catch (const platform::EFWriteError& e) {
            throw EQKCouldNotWriteFile(FTargetPath, e.Reason);
        }
    }
    FStats.FilePercent = Percent(FStats.FileBytesDone, FStats.CompressedSize);
    FStats.TotalPercent = Percent(FStats.TotalBytesDone, FStats.TotalCompressed);
    // Status calls a worker already reported for this member are not made twice.
    if (FStatusesToSkip > 0) --FStatusesToSkip;
    else if (OnStatus) OnStatus(*this, FStats);
}

}  // namespace qarv
