#include "loader/fltk/window_client.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "loader/event_dispatch.hpp"
#include "loader/fltk/window_protocol.hpp"
#include "loader/installer_host.hpp"
#include "loader/loader_view.hpp"
#include "loader/mainform_LoadProgram.hpp"
#include "loader/startup.hpp"
#include "platform/embedded_program.hpp"
#include "util/Exception.hpp"
#include "util/application.hpp"

// The window program's image, put here by the assembler from the build tree.
extern "C" const unsigned char qarv_window_program_begin[];
extern "C" const unsigned char qarv_window_program_end[];
asm(".section .rodata\n"
    ".balign 16\n"
    ".globl qarv_window_program_begin\n"
    "qarv_window_program_begin:\n"
    ".incbin \"" QARV_WINDOW_PROGRAM_PATH "\"\n"
    ".globl qarv_window_program_end\n"
    "qarv_window_program_end:\n"
    ".previous\n");

namespace qarv::fltk {
namespace {

namespace protocol = window_protocol;

// How long the window program may take to put its window on the screen
// (its libraries loaded, the display answering) before the terminal is
// used instead.
constexpr int kStartTimeoutMs = 20000;

// The application object of the window: its events are the window
// program's reports, its error box the program's.
class WindowApplication final : public TApplication {
public:
    explicit WindowApplication(platform::HelperProgram& window) : window_(window) {}

    void ProcessMessages() override {
        for (int report = window_.Receive(0); report != platform::kChannelEmpty; report = window_.Receive(0))
            if (!Take(report)) return;
    }

    void ShowException(const std::exception& error) override {
        std::string text = ExceptionDisplayText(error);
        if (text.size() > protocol::kMaxErrorText) text.resize(protocol::kMaxErrorText);
        const auto size = static_cast<std::uint32_t>(text.size());
        std::vector<std::uint8_t> message{protocol::kError};
        for (int shift = 0; shift < 32; shift += 8) message.push_back(static_cast<std::uint8_t>(size >> shift));
        message.insert(message.end(), text.begin(), text.end());
        // Where the window is gone, the terminal still says what went wrong.
        if (!window_.Send(message)) {
            TApplication::ShowException(error);
            return;
        }
        for (;;) {
            const int report = window_.Receive(-1);
            if (report == protocol::kErrorDismissed || !Take(report)) return;
        }
    }

    // Until the user closes the window (or it is gone).
    void WaitForClose() {
        while (!Terminated()) (void)Take(window_.Receive(-1));
    }

    // What the user's close of the window does before the application ends
    // (the form's OnClose); nothing when empty.
    std::function<void()> OnUserClose;

private:
    // Acts on one report; false once the window is closed or gone.
    bool Take(int report) {
        if (report == protocol::kClosed) {
            // As on Windows: before the installer has started this cancels
            // the run, which stops at its next block.
            if (OnUserClose) OnUserClose();
            Terminate();
            return false;
        }
        if (report == platform::kChannelClosed) {
            // The window program is gone (its display went away): the user
            // asked for nothing, so the run goes on to its end.
            Terminate();
            return false;
        }
        return true;
    }

    platform::HelperProgram& window_;
};

class WindowView final : public LoaderView {
public:
    WindowView(TApplication& application, platform::HelperProgram& window)
        : application_(application), window_(window) {}

    void SetProgressPosition(int position) override {
        // The bar moves by whole percents: nothing to send for a block that
        // did not move it.
        if (position == position_) return;
        position_ = position;
        Send(protocol::kProgress, position);
    }
    void SetProgressVisible(bool visible) override { Send(protocol::kProgressVisible, visible ? 1 : 0); }
    void SetButtonVisible(bool visible) override { Send(protocol::kButtonVisible, visible ? 1 : 0); }
    // The window program draws on its own, whatever the loader is busy with.
    void RepaintNow() override {}
    void Close() override { application_.Terminate(); }

private:
    void Send(std::uint8_t tag, int value) {
        const std::uint8_t message[] = {tag, static_cast<std::uint8_t>(value)};
        (void)window_.Send(message);
    }

    TApplication& application_;
    platform::HelperProgram& window_;
    int position_ = -1;
};

}  // namespace

int RunWindowLoader(LoaderPlatform& platform) {
    const auto size = static_cast<std::size_t>(qarv_window_program_end - qarv_window_program_begin);
    const std::unique_ptr<platform::HelperProgram> window =
        platform::StartHelperProgram({qarv_window_program_begin, size}, "setup-window");
    if (window == nullptr) return kNoDisplay;
    // A window program that cannot start (no display, its libraries missing
    // or too old) ends without showing anything.
    if (window->Receive(kStartTimeoutMs) != protocol::kShown) {
        window->Stop();
        return kNoDisplay;
    }

    WindowApplication application(*window);
    StartApplication(application);
    HostedRun run;
    {
        WindowView view(application, *window);
        TForm1 form(view, platform, application);
        application.OnUserClose = [&form] { form.FormClose(); };
        // The window on the screen is its first activation.
        DispatchEvent(application, [&form] { form.FormActivate(); });
        // After a failure the window stays with its shutdown button.
        application.WaitForClose();
        application.OnUserClose = nullptr;
        run = form.Hosting();
    }
    // The window goes from the screen before the installer is waited for.
    const std::uint8_t close[] = {protocol::kClose};
    (void)window->Send(close);
    window->Finish();
    const int exitCode = HostInstaller(run, platform);
    SetApplication(nullptr);
    return exitCode;
}

}  // namespace qarv::fltk
