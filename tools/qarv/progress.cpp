#include "progress.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cstdio>

#include "output.hpp"
#include "platform/terminal.hpp"

namespace qarv::tool {
namespace {

constexpr int kBarCells = 30;
// Narrower than this the bar is left out: it would only wrap.
constexpr int kNarrowestLine = kBarCells + 10;

// Cuts UTF-8 text to at most `columns` characters, never inside one.
std::string_view FitColumns(std::string_view text, int columns) {
    int seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80) continue;  // continuation byte
        if (seen == columns) return text.substr(0, i);
        ++seen;
    }
    return text;
}

int Columns(std::string_view text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

ProgressBar::ProgressBar(bool wanted) : enabled_(wanted && platform::IsTerminal(stderr)) {
    if (enabled_) width_ = platform::TerminalWidth(stderr);
    if (width_ < kNarrowestLine) enabled_ = false;
}

ProgressBar::~ProgressBar() { Clear(); }

void ProgressBar::Update(std::int64_t done, std::int64_t total, std::string_view label) {
    if (!enabled_) return;
    const int percent = total > 0 ? static_cast<int>(std::clamp<std::int64_t>(done, 0, total) * 100 / total) : 100;
    // Redrawn only when something visible changed: a terminal is slow.
    if (shown_ && percent == percent_ && label == label_) return;
    percent_ = percent;
    label_.assign(label);
    Draw();
}

void ProgressBar::Draw() {
    const int filled = percent_ * kBarCells / 100;
    std::string line = fmt::format("[{}{}] {:3}%  ", std::string(static_cast<std::size_t>(filled), '#'),
                                   std::string(static_cast<std::size_t>(kBarCells - filled), '.'), percent_);
    // The last column stays empty: writing into it makes some terminals wrap.
    const int room = width_ - 1 - static_cast<int>(line.size());
    line.append(FitColumns(label_, room));
    // Blanks whatever a longer earlier label left behind.
    line.append(static_cast<std::size_t>(std::max(0, width_ - 1 - Columns(line))), ' ');
    tool::Print(stderr, "\r{}", line);
    std::fflush(stderr);
    shown_ = true;
}

void ProgressBar::Clear() {
    if (!shown_) return;
    tool::Print(stderr, "\r{}\r", std::string(static_cast<std::size_t>(width_ - 1), ' '));
    std::fflush(stderr);
    shown_ = false;
}

void ProgressBar::PrintAround(bool toErrors, std::string_view text) {
    auto* stream = toErrors ? stderr : stdout;
    const bool wasShown = shown_;
    Clear();
    tool::Print(stream, "{}", text);
    std::fflush(stream);
    if (wasShown) Draw();
}

}  // namespace qarv::tool
