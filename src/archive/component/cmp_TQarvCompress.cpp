#include "archive/component/cmp_TQarvCompress.hpp"

#include "archive/format/EQK.hpp"
#include "archive/format/archive_format.hpp"
#include "archive/medium/medium_mismatch.hpp"
#include "util/strings.hpp"

namespace qarv {

TQarvCompress::TQarvCompress(TComponent* Owner)
    : TQarvStreamCompress(Owner), FHeaders(std::make_shared<TFileHeaders>()) {
    OnReadBuffer = [this](TQarvStreamCompress& qsk, TQSKBuffer& buf, std::int32_t& bib) {
        ExtractOnReadBuffer(qsk, buf, bib);
    };
    OnWriteBuffer = [this](TQarvStreamCompress& qsk, TQSKBuffer& buf, std::int32_t bib) {
        ExtractOnWriteBuffer(qsk, buf, bib);
    };
}

TQarvCompress::~TQarvCompress() = default;

void TQarvCompress::SetCompressedFile(std::string_view V) {
    std::string volume1 = VolumeName(V, 1);
    if (!FProgramFile.empty() || !SameName(volume1, VolumeName(FCompressedFile, 1))) {
        FHeadersLoaded = false;
        FCompressedFile = std::move(volume1);
        FProgramFile.clear();
    }
}

void TQarvCompress::SetEmbeddedArchive(std::string_view programFile, std::int64_t offset) {
    FHeadersLoaded = false;
    FProgramFile = std::string(programFile);
    FCompressedFile = FProgramFile;
    ArchiveOffset = offset;
}

void TQarvCompress::SetFilesToProcess(std::vector<std::string>& L) {
    std::erase_if(L, [](const std::string& entry) { return IsBlank(entry); });
    FFilesToProcess = L;
}

void TQarvCompress::ReadHeaders() {
    std::unique_ptr<TStream> stream;
    try {
        if (VolumeSource)
            stream = VolumeSource(1, FCompressedFile);
        else
            stream = std::make_unique<platform::TFileStream>(FCompressedFile, platform::FileMode::OpenReadShared, ArchiveOffset);
    } catch (const EMediumMismatch&) {
        throw;
    } catch (const std::exception&) {
        throw EQKCouldNotOpenCompressedFile(FCompressedFile);
    }
    // A directory that cannot be read is named as a volume's data is.
    try {
        FHeaders->ReadDirectory(*stream);
    } catch (const platform::EFReadError& e) {
        throw EQKCouldNotReadDiskFile(FCompressedFile, e.Reason);
    }
    FHeadersLoaded = true;
}

std::int32_t TQarvCompress::GetFileCount() {
    if (!FHeadersLoaded) ReadHeaders();
    return FHeaders->Count();
}

TlzhFileStats TQarvCompress::GetFileStats(std::int32_t Index) {
    if (!FHeadersLoaded) ReadHeaders();
    if (Index < 0 || Index > GetFileCount() - 1) throw EQKInvalidFileIndex(Index);
    FHeaders->InitTotals(FStats);
    FHeaders->GetFileHeaders(Index).FillFileStats(FStats);
    return FStats;
}

}  // namespace qarv
