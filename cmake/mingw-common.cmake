# Windows programs are built by clang with lld on mingw-w64's headers and
# run-time and on the C++ library of mingw's gcc (its -posix variant: the
# -win32 one has no std::mutex, which GoogleTest needs). clang rather than
# gcc because the loader, copied onto every medium, is linked with link-time
# optimisation, at which Debian 12's mingw gcc stops with an internal error.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${QARV_MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${QARV_MINGW_TRIPLE})
set(CMAKE_RC_COMPILER ${QARV_MINGW_TRIPLE}-windres)

# mingw-w64's headers and run-time are the system's (and nothing of the build
# machine's /usr/include is seen). clang does not look for gcc's C++ library:
# its headers and libraries are taken from the folder of mingw gcc's own
# run-time, and so are gcc's start and end objects (-B), which on i686 hand
# the program's unwind tables to gcc's unwinder, as a gcc link does (the
# ones of mingw-w64 that clang would take do not).
set(CMAKE_SYSROOT /usr/${QARV_MINGW_TRIPLE})
execute_process(COMMAND ${QARV_MINGW_TRIPLE}-g++-posix -print-libgcc-file-name
  OUTPUT_VARIABLE _gcc_runtime OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _gcc_found)
if(NOT _gcc_found EQUAL 0)
  message(FATAL_ERROR "${QARV_MINGW_TRIPLE}-g++-posix not found (scripts/install-deps installs it)")
endif()
get_filename_component(_gcc_dir "${_gcc_runtime}" DIRECTORY)
set(CMAKE_CXX_FLAGS_INIT
  "-stdlib++-isystem ${_gcc_dir}/include/c++ -stdlib++-isystem ${_gcc_dir}/include/c++/${QARV_MINGW_TRIPLE}")
# gcc's -posix driver adds winpthread itself; its C++ library needs it. lld
# looks a symbol up in every library whatever its place on the command line.
# No link time in the programs' headers: the same commit linked at another
# time gives the same bytes (and so the same hash, by which Windows judges a
# program's reputation).
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -B${_gcc_dir}/ -L${_gcc_dir} -lpthread -Wl,--no-insert-timestamp")
endforeach()

set(CMAKE_FIND_ROOT_PATH /usr/${QARV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(QARV_MINGW_TRIPLE STREQUAL "x86_64-w64-mingw32")
  find_program(QARV_WINE NAMES wine64 wine)
  if(QARV_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QARV_WINE})
  endif()
endif()
