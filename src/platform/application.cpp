/*
 * Keeps one process-wide application pointer: Application() returns the installed object or, while
 * none is set, a console instance built on first need.
 */
#include "platform/application.hpp"

#include <cstdio>

#include "util/Exception.hpp"

namespace qarv {
namespace {

TApplication*& Installed() noexcept {
    static TApplication* installed = nullptr;
    return installed;
}

}  // namespace

TApplication::TApplication() = default;

// Empties FOwned from the back, so later entries go before earlier ones.
TApplication::~TApplication() {
    while (!FOwned.empty()) FOwned.pop_back();
}

void TApplication::ShowException(const std::exception& error) {
    std::fprintf(stderr, "%s\n", ExceptionDisplayText(error).c_str());
}

TApplication& Application() {
    if (TApplication* app = Installed()) return *app;
    static TApplication console;
    return console;
}

void SetApplication(TApplication* app) noexcept { Installed() = app; }

}  // namespace qarv
