#pragma once
// The path of the running program's own file.
#include <string>

namespace qarv::platform {

// The full path of the executable this process runs; empty when the system
// cannot tell. On Windows its UTF-16 name as UTF-8, elsewhere the bytes the
// system reports.
[[nodiscard]] std::string ProgramFilePath();

}  // namespace qarv::platform
