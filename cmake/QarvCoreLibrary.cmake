# The core library (util, codec, platform, version, archive) is built from one
# source list, twice where the Windows loader is built: `qarv`, which every
# program and test links, and a size-minded copy that only the loader links.
#
# Each folder names its sources with qarv_core_sources() beside its other
# build rules, and marks there the files that need special treatment in the
# size-minded build:
#   HOT          runs once per byte: keeps the normal build's optimisation and
#                stays out of the link-time optimisation, so the loader
#                extracts as fast as qarv does
#   WHOLE_DATA   holds a large zeroed table: with one section per datum,
#                mingw's compiler would store it in the file (.data$name)
#                rather than as zeroed memory (.bss)

function(qarv_core_sources)
  cmake_parse_arguments(arg "" "" "SOURCES;HOT;WHOLE_DATA" ${ARGN})
  get_property(sealed GLOBAL PROPERTY QARV_CORE_SEALED)
  if(sealed)
    message(FATAL_ERROR "qarv_core_sources() after the core library was made: "
                        "add ${CMAKE_CURRENT_SOURCE_DIR} before qarv_add_core_library(qarv)")
  endif()
  foreach(kind SOURCES HOT WHOLE_DATA)
    set(absolute)
    foreach(file IN LISTS arg_${kind})
      list(APPEND absolute "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
    endforeach()
    set_property(GLOBAL APPEND PROPERTY QARV_CORE_${kind} ${absolute})
  endforeach()
endfunction()

# qarv_add_core_library(NAME [SIZE_MINDED] [EXTRA_SOURCES src...]): a static
# library of every core source (and the extra ones), with the core's usage
# requirements. The first call seals the list.
function(qarv_add_core_library name)
  cmake_parse_arguments(arg "SIZE_MINDED" "" "EXTRA_SOURCES" ${ARGN})
  set_property(GLOBAL PROPERTY QARV_CORE_SEALED TRUE)
  get_property(sources GLOBAL PROPERTY QARV_CORE_SOURCES)
  get_property(hot GLOBAL PROPERTY QARV_CORE_HOT)
  get_property(whole_data GLOBAL PROPERTY QARV_CORE_WHOLE_DATA)

  # A file may be both hot and hold a large zeroed table.
  set(all_sources ${sources} ${hot} ${whole_data})
  list(REMOVE_DUPLICATES all_sources)
  add_library(${name} STATIC ${all_sources} ${arg_EXTRA_SOURCES})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
    $<INSTALL_INTERFACE:include/qarv>)
  target_compile_features(${name} PUBLIC cxx_std_20)
  target_link_libraries(${name} PRIVATE qarv_defaults)
  if(QARV_SANITIZE OR QARV_SANITIZE_THREADS OR QARV_BUILD_FUZZ)
    # Consumers inside the tree must link the sanitizer runtimes too.
    target_link_libraries(${name} PUBLIC qarv_defaults)
  endif()

  if(arg_SIZE_MINDED)
    # Built as the loader is (qarv_size_minded, cmake/QarvOptions.cmake).
    # Source properties belong to the directory that sets them: this library
    # must be made in a directory of its own (the loader's), or the normal
    # build would take them too.
    if(CMAKE_CURRENT_SOURCE_DIR STREQUAL "${PROJECT_SOURCE_DIR}/src")
      message(FATAL_ERROR "make the size-minded core library outside src/CMakeLists.txt")
    endif()
    target_link_libraries(${name} PRIVATE qarv_size_minded)
    if(hot)
      # Inside the link-time optimisation the per-byte loop could be inlined
      # into size-optimised callers and lose its speed.
      set_source_files_properties(${hot} PROPERTIES COMPILE_OPTIONS "$<$<CONFIG:Release,MinSizeRel>:-O3>;-fno-lto")
    endif()
    if(whole_data)
      set_property(SOURCE ${whole_data} APPEND PROPERTY COMPILE_OPTIONS "-fno-data-sections")
    endif()
  endif()
endfunction()
