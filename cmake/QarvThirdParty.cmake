# Third-party libraries live at the edges (tests, benchmarks, the tool, the loader views).
#
# When cross-compiling for Windows, the header-only libraries Debian ships in
# /usr/include (CLI11, fmt, nlohmann-json) are exposed through a private folder
# of symlinks: adding /usr/include itself would pull glibc headers into a
# Windows build.
function(qarv_cross_headers out_dir)
  set(dir "${CMAKE_BINARY_DIR}/cross-include")
  file(MAKE_DIRECTORY "${dir}")
  foreach(name CLI fmt nlohmann)
    if(EXISTS "/usr/include/${name}" AND NOT EXISTS "${dir}/${name}")
      file(CREATE_LINK "/usr/include/${name}" "${dir}/${name}" SYMBOLIC)
    endif()
  endforeach()
  set(${out_dir} "${dir}" PARENT_SCOPE)
endfunction()

# fmt: the shared library on Linux, header-only when cross-compiling.
function(qarv_link_fmt target)
  if(CMAKE_CROSSCOMPILING)
    qarv_cross_headers(dir)
    target_include_directories(${target} SYSTEM PRIVATE "${dir}")
    target_compile_definitions(${target} PRIVATE FMT_HEADER_ONLY=1)
  else()
    find_package(fmt REQUIRED)
    target_link_libraries(${target} PRIVATE fmt::fmt)
  endif()
endfunction()

function(qarv_link_cli11 target)
  if(CMAKE_CROSSCOMPILING)
    qarv_cross_headers(dir)
    target_include_directories(${target} SYSTEM PRIVATE "${dir}")
  else()
    find_package(CLI11 CONFIG QUIET)
    if(TARGET CLI11::CLI11)
      target_link_libraries(${target} PRIVATE CLI11::CLI11)
    endif()
  endif()
endfunction()

function(qarv_link_json target)
  if(CMAKE_CROSSCOMPILING)
    qarv_cross_headers(dir)
    target_include_directories(${target} SYSTEM PRIVATE "${dir}")
  else()
    find_package(nlohmann_json REQUIRED)
    target_link_libraries(${target} PRIVATE nlohmann_json::nlohmann_json)
  endif()
endfunction()
