#include "util/application.hpp"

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

TApplication::~TApplication() {
    while (!FOwned.empty()) FOwned.pop_back();
}

void TApplication::ShowException(const std::exception& error) {
    // fputs rather than fprintf: programs that link this stay free of printf.
    std::fputs((ExceptionDisplayText(error) + "\n").c_str(), stderr);
}

TApplication& Application() {
    if (TApplication* app = Installed()) return *app;
    static TApplication console;
    return console;
}

void SetApplication(TApplication* app) noexcept { Installed() = app; }

}  // namespace qarv
