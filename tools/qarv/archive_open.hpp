#pragma once
// How list, test and extract name their archive: any of its volumes
// (setup.3 reads setup.1), or a self-extracting program that carries one.
#include <string>

#include "archive/cmp_TQarvCompress.hpp"

namespace qarv::tool {

void OpenArchive(TQarvCompress& archive, const std::string& path);

}  // namespace qarv::tool
