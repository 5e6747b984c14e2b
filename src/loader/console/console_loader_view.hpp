#pragma once
// The loader without a display: the window becomes a progress line on the
// terminal, the error box a line on standard error. Progress is drawn on a
// terminal only, never into a pipe or a file: there it would mix with what
// the installer writes, or end the run when the reader has gone.
#include <cstdio>

#include "loader/loader_platform.hpp"
#include "loader/loader_view.hpp"
#include "util/application.hpp"

namespace qarv::console {

class ConsoleApplication final : public TApplication {
public:
    // "<title>: <message>." on standard error; the loader's own messages
    // ("LOADER: ...") without the title.
    void ShowException(const std::exception& error) override;
};

class ConsoleLoaderView final : public LoaderView {
public:
    // `terminal`: where the line redraws itself in place; null draws nothing.
    ConsoleLoaderView(TApplication& application, std::FILE* terminal);
    ~ConsoleLoaderView() override;
    ConsoleLoaderView(const ConsoleLoaderView&) = delete;
    ConsoleLoaderView& operator=(const ConsoleLoaderView&) = delete;

    void SetProgressPosition(int position) override;
    void SetProgressVisible(bool visible) override;
    void SetButtonVisible(bool /*visible*/) override {}
    void RepaintNow() override;
    void Close() override;

private:
    void Draw();
    void EndLine();

    TApplication& application_;
    std::FILE* out_;
    // The caption's columns that fit beside the bar in one row of the
    // terminal; negative when not even the bar fits (nothing is drawn).
    int captionColumns_ = 0;
    bool progressVisible_ = true;
    bool lineOpen_ = false;
    int position_ = 0;
    int drawn_ = -1;
};

// Where progress is drawn: standard error when it is a terminal, else
// standard output when it is one; null when neither is.
[[nodiscard]] std::FILE* ProgressTerminal();

// The whole loader on the terminal, hosting the installer afterwards.
[[nodiscard]] int RunConsoleLoader(LoaderPlatform& platform);

}  // namespace qarv::console
