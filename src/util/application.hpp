#pragma once
// The application object: what the library and the tools need of a host
// program. The loader's toolkit views implement it for real; everything else
// runs on the default object, whose message processing does nothing.
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "util/TComponent.hpp"

namespace qarv {

class TApplication {
public:
    TApplication();
    virtual ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Lets the host handle every pending window message once. Called by the
    // archive component after each block it reads or writes.
    virtual void ProcessMessages() {}
    // Asks the message loop to end once it takes the quit message.
    virtual void Terminate() { FTerminated = true; }
    // The default exception display: on the console, the message and a full
    // stop on standard error.
    virtual void ShowException(const std::exception& error);

    [[nodiscard]] bool Terminated() const noexcept { return FTerminated; }

    // Caption of the application's message boxes.
    std::string Title;

    // The application owns components that live as long as the program
    // (the shared version resource); they are released in reverse order.
    template <typename T>
    T& Own(std::unique_ptr<T> component) {
        T& ref = *component;
        FOwned.push_back(std::move(component));
        return ref;
    }

protected:
    bool FTerminated = false;

private:
    std::vector<std::unique_ptr<TComponent>> FOwned;
};

// The process's application object. A view installs its own with
// SetApplication; until then a default console object answers.
TApplication& Application();
// Installs `app` (not owned) as the process's application object; nullptr restores the default.
void SetApplication(TApplication* app) noexcept;

}  // namespace qarv
