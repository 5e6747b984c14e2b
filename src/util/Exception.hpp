#pragma once
// The root of every error this system raises, and the two run-time errors
// that hosts meet besides the archive family.
#include <exception>
#include <string>

namespace qarv {

class Exception : public std::exception {
public:
    explicit Exception(std::string message, std::string reason = {})
        : Message(std::move(message)), Reason(std::move(reason)) {}
    // The message, followed by ": " and the reason when there is one.
    const char* what() const noexcept override;

    std::string Message;
    // Why the system refused, in its own words ("No space left on device");
    // empty when the message says all there is.
    std::string Reason;

private:
    mutable std::string FText;
};

// Silent abort: hosts raise it from event handlers to stop an operation
// without an error being shown.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

// Raised when a packed date or time does not name a real moment.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

inline constexpr const char* kInvalidDateEncode = "Invalid argument to date encode";

// The text the default error display shows: the message, the reason when
// there is one, and a full stop, added even when the text already ends in one.
std::string ExceptionDisplayText(const std::exception& error);

}  // namespace qarv
