#pragma once
// The loader without a display: the window becomes a progress line on the
// terminal, the error box a line on standard error.
#include <cstdio>

#include "loader/loader_platform.hpp"
#include "loader/loader_view.hpp"
#include "util/application.hpp"

namespace qarv::console {

class ConsoleApplication final : public TApplication {
public:
    // "<title>: <message>." on standard error.
    void ShowException(const std::exception& error) override;
};

class ConsoleLoaderView final : public LoaderView {
public:
    // `interactive`: the output is a terminal, so the line redraws itself in
    // place; otherwise a line is written for every tenth of the way.
    ConsoleLoaderView(TApplication& application, std::FILE* out, bool interactive);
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
    bool interactive_;
    bool progressVisible_ = true;
    bool lineOpen_ = false;
    int position_ = 0;
    int drawn_ = -1;
};

// The whole loader on the terminal, hosting the installer afterwards.
[[nodiscard]] int RunConsoleLoader(LoaderPlatform& platform);

}  // namespace qarv::console
