#include "loader/loader_platform.hpp"

#include "platform/directories.hpp"
#include "platform/files.hpp"

namespace qarv {

std::string TSystemLoaderPlatform::CurrentDirectory() { return platform::CurrentDirectory(); }

std::optional<std::string> TSystemLoaderPlatform::CreateTemporaryPath() {
    return platform::CreatePrivateTempDirectory();
}

bool TSystemLoaderPlatform::FileExists(const std::string& path) { return platform::FileExists(path); }

void TSystemLoaderPlatform::StartProgram(const platform::TProgramStart& start) {
    static_cast<void>(platform::StartProgram(start));
}

}  // namespace qarv
