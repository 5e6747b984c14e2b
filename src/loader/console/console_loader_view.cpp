/*
 * Draws the loader's progress as a single text line and runs the form against it. The form's calls
 * store a position or visibility, and Draw decides whether that is worth printing. A line left
 * open on a terminal is ended before other output follows, at the latest by the view's destructor,
 * which runs before the installer is hosted.
 */
#include "loader/console/console_loader_view.hpp"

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
constexpr int kLineStep = 10;  // percent between lines when not on a terminal

}  // namespace

void ConsoleApplication::ShowException(const std::exception& error) {
    // Progress text still buffered for standard output comes out ahead of the message.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", Title.c_str(), ExceptionDisplayText(error).c_str());
}

ConsoleLoaderView::ConsoleLoaderView(TApplication& application, std::FILE* out, bool interactive)
    : application_(application), out_(out), interactive_(interactive) {}

ConsoleLoaderView::~ConsoleLoaderView() { EndLine(); }

void ConsoleLoaderView::Draw() {
    if (!progressVisible_ || position_ == drawn_) return;
    // Off a terminal, 12 then 17 prints nothing new (both give 1), while 20 does. The drawn_ >= 0
    // test lets the first line through, since -1 / 10 is 0 in C++.
    if (!interactive_ && drawn_ >= 0 && position_ / kLineStep == drawn_ / kLineStep && position_ != 100) return;
    // Rounds down: 55 gives 16 marks and 14 dots. The position must stay within 0 to 100, or one
    // of the counts turns negative.
    const int filled = position_ * kBarWidth / 100;
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(kBarWidth - filled), '.');
    std::fprintf(out_, "%s%.*s [%s] %3d%%%s", interactive_ ? "\r" : "", static_cast<int>(form::kLabelCaption.size()),
                 form::kLabelCaption.data(), bar.c_str(), position_, interactive_ ? "" : "\n");
    std::fflush(out_);
    lineOpen_ = interactive_;
    drawn_ = position_;
}

void ConsoleLoaderView::EndLine() {
    if (!lineOpen_) return;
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
        ConsoleLoaderView view(application, stdout, platform::IsTerminal(stdout));
        TForm1 form(view, platform, application);
        // The terminal is shown as soon as the program starts: that is the
        // activation. After a failure there is no window to keep open.
        DispatchEvent(application, [&form] { form.FormActivate(); });
        // Taken out here because the form ends with this block.
        run = form.Hosting();
    }
    // The progress line is finished: the installer has the terminal.
    std::fflush(stdout);
    const int exitCode = HostInstaller(run, platform);
    SetApplication(nullptr);
    return exitCode;
}

}  // namespace qarv::console
