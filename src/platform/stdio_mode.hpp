#pragma once
// Standard input and output carry raw bytes for the tools.
namespace qarv::platform {

// Switches stdin and stdout to binary mode where the C library translates line ends.
void SetBinaryStdio() noexcept;

}  // namespace qarv::platform
