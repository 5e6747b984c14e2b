/*
 * Words the current errno, so call it directly after the failure.
 */
#include "platform/system_error.hpp"

#include <cerrno>
#include <system_error>

namespace qarv::platform {

std::string LastSystemErrorText() { return std::generic_category().message(errno); }

}  // namespace qarv::platform
