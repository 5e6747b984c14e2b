#pragma once
// A one-line progress bar on standard error, drawn only when that is a
// terminal: redirected output and scripts see no control characters. Lines
// the commands print while it is shown go through Print or PrintError, which
// take the bar away and draw it again below them, so the two never tear each
// other.
#include <cstdint>
#include <string>
#include <string_view>

namespace qarv::tool {

class ProgressBar {
public:
    // `wanted` false (--quiet) draws nothing even on a terminal.
    explicit ProgressBar(bool wanted);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // `done` of `total` units (bytes), and what is being worked on.
    void Update(std::int64_t done, std::int64_t total, std::string_view label);
    // Whether a bar is drawn at all: without one, no label need be made.
    [[nodiscard]] bool Drawn() const noexcept { return enabled_; }
    // Writes `text` (a whole line, with its line end) to standard output
    // around the bar; PrintError to standard error, for warnings and failures.
    void Print(std::string_view text) { PrintAround(false, text); }
    void PrintError(std::string_view text) { PrintAround(true, text); }
    // Takes the bar off the screen until the next Update (before a question).
    void Clear();

private:
    void Draw();
    void PrintAround(bool toErrors, std::string_view text);

    bool enabled_;
    int width_ = 0;
    bool shown_ = false;
    int percent_ = -1;
    std::string label_;
};

}  // namespace qarv::tool
