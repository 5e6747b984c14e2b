/*
 * Opens a path as the archive embedded in it when one is found, otherwise as a volume.
 */
#include "archive_open.hpp"

#include "archive/embedded_archive.hpp"

namespace qarv::tool {

void OpenArchive(TQarvCompress& archive, const std::string& path) {
    if (const auto offset = FindEmbeddedArchive(path)) {
        archive.SetEmbeddedArchive(path, *offset);
        return;
    }
    archive.SetCompressedFile(path);
}

}  // namespace qarv::tool
