#pragma once
// Standard input and output carry raw bytes for the tools.
namespace qarv::platform {

// Switches stdin and stdout to binary mode where the C library translates
// line ends, and gives both the buffer of a file stream, so that a pipe is
// read and written in blocks as large as a file is. Call it before either
// stream is used.
void SetBinaryStdio() noexcept;

}  // namespace qarv::platform
