# Warnings and sanitizers: every target links the qarv_defaults interface library.
add_library(qarv_defaults INTERFACE)
if(MSVC)
  target_compile_options(qarv_defaults INTERFACE /W4)
else()
  target_compile_options(qarv_defaults INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
endif()
if(QARV_SANITIZE)
  target_compile_options(qarv_defaults INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(qarv_defaults INTERFACE -fsanitize=address,undefined)
endif()
if(QARV_SANITIZE_THREADS)
  target_compile_options(qarv_defaults INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(qarv_defaults INTERFACE -fsanitize=thread)
endif()
if(QARV_BUILD_FUZZ)
  target_compile_options(qarv_defaults INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(qarv_defaults INTERFACE -fsanitize=address,undefined)
endif()
if(WIN32 AND NOT MSVC)
  # One self-contained executable: no libstdc++/libgcc/winpthread DLLs beside it.
  target_link_options(qarv_defaults INTERFACE -static)
endif()
if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND NOT MSVC)
  # gcc's C++ library for mingw was built comparing type_info out of line (the
  # setting of gcc's own target); clang would compile the comparison inline,
  # and that copy collides with the library's as soon as both are linked (a
  # shared_ptr from make_shared compares one). Every target, the third-party
  # ones included, sees the library as it was built.
  add_compile_definitions($<$<COMPILE_LANGUAGE:CXX>:__GXX_TYPEINFO_EQUALITY_INLINE=0>)
endif()

# The same commit built in another folder gives the same programs: wherever
# a compiler writes a file's name (__FILE__, assertion texts, debug
# information) the folders of the sources and of the build are written as
# relative names. A build tree inside the sources is covered by the first.
# Only in the builds that ship: the others keep full names, by which a
# debugger and the sanitizers' reports find the sources from anywhere.
if(NOT MSVC)
  set(_prefix_maps "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")
  string(FIND "${CMAKE_BINARY_DIR}/" "${PROJECT_SOURCE_DIR}/" _binary_in_source)
  if(NOT _binary_in_source EQUAL 0)
    list(APPEND _prefix_maps "-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
  endif()
  add_compile_options("$<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<CONFIG:Release,MinSizeRel>>:${_prefix_maps}>")
endif()

# What the loader, copied onto every medium, and its copy of the core library
# are built with: optimised for size, one section per function and datum so
# that the linker drops whatever nothing calls, and optimised once more as
# one program when linked. (For Windows that takes clang: Debian 12's mingw
# gcc stops with an internal error at the link.)
add_library(qarv_size_minded INTERFACE)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(qarv_size_minded INTERFACE -Oz)
else()
  target_compile_options(qarv_size_minded INTERFACE -Os)
  # The whole program in one piece, as clang's -flto takes it.
  target_link_options(qarv_size_minded INTERFACE -flto-partition=one)
endif()
target_compile_options(qarv_size_minded INTERFACE -flto -ffunction-sections -fdata-sections)
target_link_options(qarv_size_minded INTERFACE -flto -Wl,--gc-sections)
if(QARV_COMPACT_DECODER)
  target_compile_definitions(qarv_size_minded INTERFACE QARV_COMPACT_DECODER=1)
endif()
