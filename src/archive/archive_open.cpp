#include "archive/archive_open.hpp"

#include "archive/embedded_archive.hpp"

namespace qarv {

void OpenArchive(TQarvCompress& archive, const std::string& path) {
    if (!OpenEmbeddedArchive(archive, path)) archive.SetCompressedFile(path);
}

bool OpenEmbeddedArchive(TQarvCompress& archive, const std::string& path) {
    const auto offset = FindEmbeddedArchive(path);
    if (!offset) return false;
    archive.SetEmbeddedArchive(path, *offset);
    return true;
}

}  // namespace qarv
