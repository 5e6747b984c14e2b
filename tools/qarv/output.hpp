#pragma once
// Every line the tool prints goes through here: names and messages appear on
// a Windows console as the user reads them, and files and pipes get UTF-8.
#include <fmt/core.h>

#include <cstdio>
#include <utility>

#include "platform/terminal.hpp"

namespace qarv::tool {

template <typename... Args>
void Print(std::FILE* stream, fmt::format_string<Args...> format, Args&&... args) {
    platform::WriteText(stream, fmt::format(format, std::forward<Args>(args)...));
}

template <typename... Args>
void Print(fmt::format_string<Args...> format, Args&&... args) {
    platform::WriteText(stdout, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace qarv::tool
