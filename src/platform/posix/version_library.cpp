#include "platform/version_library.hpp"

namespace qarv::platform {

// No version.dll here: our own PE reader stands in for it.
const VersionLibrary* SystemVersionLibrary() noexcept { return nullptr; }

}  // namespace qarv::platform
