#pragma once
// Loading a shared object that the program carries inside itself. A
// single-file setup stays one file, and the libraries the object needs are
// looked for only when it is loaded: a program that can do without them
// then starts where they are missing.
#include <cstddef>
#include <string>

namespace qarv::platform {

// Loads the object image; nullptr when the system cannot (a library it
// needs is missing), with the system's reason in `error`.
[[nodiscard]] void* LoadEmbeddedLibrary(const unsigned char* image, std::size_t size, std::string& error);

// The address of a function of a loaded object; nullptr when it has none.
[[nodiscard]] void* EmbeddedLibraryFunction(void* library, const char* name);

}  // namespace qarv::platform
