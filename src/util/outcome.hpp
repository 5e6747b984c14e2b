#pragma once
// How a call tells its caller that it failed, and why, without raising: a
// value (or plain success), or the reason, one line of text. The layers
// below the archive component answer this way (README, Layout, says the
// rule for each layer); the archive and version layers raise their families.
#include <optional>
#include <string>
#include <utility>

namespace qarv {

template <class T = void>
class [[nodiscard]] Outcome {
public:
    Outcome(T value) : value_(std::move(value)) {}  // NOLINT: a value is a success
    [[nodiscard]] static Outcome Failure(std::string reason) {
        Outcome failed;
        failed.reason_ = std::move(reason);
        return failed;
    }

    explicit operator bool() const noexcept { return value_.has_value(); }
    [[nodiscard]] T& operator*() { return *value_; }
    [[nodiscard]] const T& operator*() const { return *value_; }
    [[nodiscard]] T* operator->() { return &*value_; }
    [[nodiscard]] const T* operator->() const { return &*value_; }
    // Why it failed; empty after a success.
    [[nodiscard]] const std::string& Reason() const noexcept { return reason_; }

private:
    Outcome() = default;
    std::optional<T> value_;
    std::string reason_;
};

template <>
class [[nodiscard]] Outcome<void> {
public:
    [[nodiscard]] static Outcome Success() { return Outcome(); }
    [[nodiscard]] static Outcome Failure(std::string reason) {
        Outcome failed;
        failed.failed_ = true;
        failed.reason_ = std::move(reason);
        return failed;
    }

    explicit operator bool() const noexcept { return !failed_; }
    [[nodiscard]] const std::string& Reason() const noexcept { return reason_; }

private:
    Outcome() = default;
    bool failed_ = false;
    std::string reason_;
};

}  // namespace qarv
