/*
 * Composes an error's text from its message and reason.
 */
#include "util/Exception.hpp"

namespace qarv {

const char* Exception::what() const noexcept {
    if (Reason.empty()) return Message.c_str();
    // Joining may allocate, and an exception leaving this noexcept function would terminate.
    try {
        FText = Message + ": " + Reason;
        return FText.c_str();
    } catch (...) {
        return Message.c_str();
    }
}

std::string ExceptionDisplayText(const std::exception& error) {
    return std::string(error.what()) + ".";
}

}  // namespace qarv
