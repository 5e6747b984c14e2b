#include "loader/console/console_loader_view.hpp"

#include <string>

#include "loader/event_dispatch.hpp"
#include "loader/form_layout.hpp"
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
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", Title.c_str(), ExceptionDisplayText(error).c_str());
}

ConsoleLoaderView::ConsoleLoaderView(TApplication& application, std::FILE* out, bool interactive)
    : FApplication(application), FOut(out), FInteractive(interactive) {}

ConsoleLoaderView::~ConsoleLoaderView() { EndLine(); }

void ConsoleLoaderView::Draw() {
    if (!FProgressVisible || FPosition == FDrawn) return;
    if (!FInteractive && FDrawn >= 0 && FPosition / kLineStep == FDrawn / kLineStep && FPosition != 100) return;
    const int filled = FPosition * kBarWidth / 100;
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(kBarWidth - filled), '.');
    std::fprintf(FOut, "%s%.*s [%s] %3d%%%s", FInteractive ? "\r" : "", static_cast<int>(form::kLabelCaption.size()),
                 form::kLabelCaption.data(), bar.c_str(), FPosition, FInteractive ? "" : "\n");
    std::fflush(FOut);
    FLineOpen = FInteractive;
    FDrawn = FPosition;
}

void ConsoleLoaderView::EndLine() {
    if (!FLineOpen) return;
    std::fputc('\n', FOut);
    std::fflush(FOut);
    FLineOpen = false;
}

void ConsoleLoaderView::SetProgressPosition(int position) {
    FPosition = position;
    Draw();
}

void ConsoleLoaderView::SetProgressVisible(bool visible) {
    FProgressVisible = visible;
    if (!visible) EndLine();
}

void ConsoleLoaderView::RepaintNow() { Draw(); }

void ConsoleLoaderView::Close() {
    EndLine();
    FApplication.Terminate();
}

int RunConsoleLoader() {
    ConsoleApplication application;
    StartApplication(application);
    int exitCode = kExitFailed;
    {
        SystemLoaderPlatform platform;
        ConsoleLoaderView view(application, stdout, platform::IsTerminal(stdout));
        TForm1 form(view, platform, application);
        // The terminal is shown as soon as the program starts: that is the
        // activation. After a failure there is no window to keep open.
        DispatchEvent(application, [&form] { form.FormActivate(); });
        exitCode = form.ExitCode();
    }
    SetApplication(nullptr);
    return exitCode;
}

}  // namespace qarv::console
