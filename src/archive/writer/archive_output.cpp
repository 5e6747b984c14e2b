#include "archive/writer/archive_output.hpp"

#include "archive/writer/EArchiveWriter.hpp"
#include "archive/format/archive_format.hpp"
#include "archive/writer/output_files.hpp"
#include "platform/files.hpp"
#include "platform/system_error.hpp"
#include "platform/work_file.hpp"
#include "util/paths.hpp"

namespace qarv {

std::vector<WriterLeftover> FindLeftovers(const std::string& output, bool program) {
    const std::string first = program ? output : VolumeName(output, 1);
    const std::string folder = ExtractFilePath(first);
    std::vector<std::string> targets{ExtractFileName(first)};
    for (int number = 2; !program && number <= kMaxArchiveVolumes; ++number)
        targets.push_back(ExtractFileName(VolumeName(first, number)));
    std::vector<WriterLeftover> found;
    for (const platform::FoundWorkFile& work : platform::WorkFile::FindIn(folder, targets)) {
        WriterLeftover leftover{folder + work.Name, folder + work.TargetName};
        leftover.MayBeOnlyCopy = work.Kind == platform::WorkFileKind::MovedAside && !platform::FileExists(leftover.Target);
        found.push_back(std::move(leftover));
    }
    return found;
}

std::unique_ptr<platform::WorkFile> CreateWorkFile(const std::string& target) {
    Outcome<std::unique_ptr<platform::WorkFile>> created = platform::WorkFile::Create(target);
    if (!created) throw EArchiveWriter("Cannot create " + target + ": " + created.Reason());
    return std::move(*created);
}

void WriteTo(platform::TFileStream& file, const std::string& target, const std::uint8_t* data, std::size_t size) {
    try {
        file.Write(data, size);
    } catch (const platform::EFWriteError& e) {
        throw EArchiveWriter("Cannot write " + target + ": " + e.Reason);
    }
}

void PatchAt(platform::TFileStream& file, const std::string& target, std::int64_t at, const std::uint8_t* data,
             std::size_t size) {
    // A seek writes out what the stream still buffers: its failure is a write's.
    try {
        const std::int64_t end = file.Position();
        if (!file.Seek(at)) throw EArchiveWriter("Cannot write " + target + ": " + platform::LastSystemErrorText());
        file.Write(data, size);
        if (!file.Seek(end)) throw EArchiveWriter("Cannot write " + target + ": " + platform::LastSystemErrorText());
    } catch (const platform::EFWriteError& e) {
        throw EArchiveWriter("Cannot write " + target + ": " + e.Reason);
    }
}

void SyncAndClose(platform::TFileStream& file, const std::string& target) {
    try {
        file.Sync();
        file.Close();
    } catch (const platform::EFWriteError& e) {
        throw EArchiveWriter("Cannot write " + target + ": " + e.Reason);
    }
}

}  // namespace qarv
