#pragma once
// Whether standard output is an interactive terminal, so that a progress line
// may redraw itself in place.
namespace qarv::platform {

[[nodiscard]] bool StandardOutputIsTerminal() noexcept;

}  // namespace qarv::platform
