// The hosting side of interrupt_cleanup.hpp on Windows. The loader is a GUI
// program without a console to interrupt it, and Windows has no signals to
// pass on: the folder is recorded like the files, and nothing is forwarded.
#include "platform/interrupt_cleanup.hpp"
#include "platform/interrupt_slots.hpp"

namespace qarv::platform {

void RegisterTemporaryFolder(const std::string& path) { detail::SetFolderSlot(path); }

}  // namespace qarv::platform
