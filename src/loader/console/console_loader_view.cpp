#include "loader/console/console_loader_view.hpp"

#include <algorithm>
#include <string>

#include "loader/event_dispatch.hpp"
#include "loader/form_layout.hpp"
#include "loader/installer_host.hpp"
#include "loader/loader_platform.hpp"
#include "loader/mainform_LoadProgram.hpp"
#include "loader/startup.hpp"
#include "platform/terminal.hpp"
#include "util/Exception.hpp"

namespace qarv::console {
namespace {

constexpr int kBarWidth = 30;
// What the line holds beside its caption: " [", the bar, "] " and "100%".
constexpr int kBarLineColumns = kBarWidth + 8;

}  // namespace

void ConsoleApplication::ShowException(const std::exception& error) {
    std::fflush(stdout);
    const std::string text = ExceptionDisplayText(error);
    // The loader's own messages name themselves ("LOADER: ..."); the title
    // in front of them would only say it twice.
    if (text.starts_with(kMsgPrefix))
        std::fprintf(stderr, "%s\n", text.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", Title.c_str(), text.c_str());
}

std::FILE* ProgressTerminal() {
    if (platform::IsTerminal(stderr)) return stderr;
    if (platform::IsTerminal(stdout)) return stdout;
    return nullptr;
}

ConsoleLoaderView::ConsoleLoaderView(TApplication& application, std::FILE* terminal)
    : application_(application), out_(terminal) {
    // A line longer than the terminal wraps, and each redraw then leaves a
    // row behind; the last column stays empty, as some terminals wrap there.
    if (out_ != nullptr)
        captionColumns_ = std::min(static_cast<int>(form::kLabelCaption.size()),
                                   platform::TerminalWidth(out_) - 1 - kBarLineColumns);
}

ConsoleLoaderView::~ConsoleLoaderView() { EndLine(); }

void ConsoleLoaderView::Draw() {
    if (out_ == nullptr || captionColumns_ < 0 || !progressVisible_ || position_ == drawn_) return;
    const int filled = position_ * kBarWidth / 100;
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(kBarWidth - filled), '.');
    // A write that fails (a terminal hung up) is left at that: progress is
    // never a reason to end the run.
    std::fprintf(out_, "\r%.*s [%s] %3d%%", captionColumns_, form::kLabelCaption.data(),
                 bar.c_str(), position_);
    std::fflush(out_);
    lineOpen_ = true;
    drawn_ = position_;
    // The installer may start (and write to this terminal) before the view
    // is put away: a whole bar is finished here, not after it.
    if (position_ >= 100) EndLine();
}

void ConsoleLoaderView::EndLine() {
    if (out_ == nullptr || !lineOpen_) return;
    std::fputc('\n', out_);
    std::fflush(out_);
    lineOpen_ = false;
}

void ConsoleLoaderView::SetProgressPosition(int position) {
    position_ = position;
    Draw();
}

void ConsoleLoaderView::SetProgressVisible(bool visible) {
    progressVisible_ = visible;
    if (!visible) EndLine();
}

void ConsoleLoaderView::RepaintNow() { Draw(); }

void ConsoleLoaderView::Close() {
    EndLine();
    application_.Terminate();
}

int RunConsoleLoader(LoaderPlatform& platform) {
    ConsoleApplication application;
    StartApplication(application);
    HostedRun run;
    {
        ConsoleLoaderView view(application, ProgressTerminal());
        TForm1 form(view, platform, application);
        // The terminal is shown as soon as the program starts: that is the
        // activation. After a failure there is no window to keep open.
        DispatchEvent(application, [&form] { form.FormActivate(); });
        run = form.Hosting();
    }
    // The progress line is finished: the installer has the terminal.
    std::fflush(stdout);
    std::fflush(stderr);
    const int exitCode = HostInstaller(run, platform);
    SetApplication(nullptr);
    return exitCode;
}

}  // namespace qarv::console
