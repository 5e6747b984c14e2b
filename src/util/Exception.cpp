#include "util/Exception.hpp"

namespace qarv {

std::string ExceptionDisplayText(const std::exception& error) {
    return std::string(error.what()) + ".";
}

}  // namespace qarv
