# Installs the library as a package: the headers of its public API under
# include/qarv/<area>/, the static library, a CMake package
# (find_package(qarv) -> qarv::qarv) and a pkg-config file; the tool with its
# man page and bash completion; the loaders as data for `qarv create --sfx`.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QARV_PACKAGE_MAINTAINER "qarv developers <qarv@localhost>" CACHE STRING
    "who answers for the packages: the .deb's Maintainer field and the copyright file's contact")

# The public API is what these headers declare; each comes with the headers
# it includes, found by following the includes, so nothing internal ships
# and nothing a public header needs is missing.
set(QARV_PUBLIC_HEADERS
  archive/component/cmp_TQarvCompress.hpp archive/writer/QarvArchiveWriter.hpp archive/format/EQK.hpp archive/writer/EArchiveWriter.hpp
  archive/component/embedded_archive.hpp archive/component/archive_open.hpp
  codec/codec_buffers.hpp version/cmp_TVersion.hpp version/file_version_block.hpp)
set(_pending ${QARV_PUBLIC_HEADERS})
set(_headers)
while(_pending)
  list(POP_FRONT _pending _header)
  if(_header IN_LIST _headers OR NOT EXISTS "${PROJECT_SOURCE_DIR}/src/${_header}")
    continue()
  endif()
  list(APPEND _headers "${_header}")
  file(STRINGS "${PROJECT_SOURCE_DIR}/src/${_header}" _includes REGEX "^#include \"")
  foreach(_line IN LISTS _includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" _included "${_line}")
    list(APPEND _pending "${_included}")
  endforeach()
endwhile()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_headers})
foreach(_header IN LISTS _headers)
  get_filename_component(_dir "${_header}" DIRECTORY)
  install(FILES "${PROJECT_SOURCE_DIR}/src/${_header}"
          DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/qarv/${_dir}" COMPONENT library)
endforeach()

install(TARGETS qarv qarv_defaults EXPORT qarvTargets
        ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT library
        INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/qarv")
install(EXPORT qarvTargets NAMESPACE qarv:: DESTINATION "${CMAKE_INSTALL_LIBDIR}/cmake/qarv" COMPONENT library)

configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/qarvConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/qarvConfig.cmake" INSTALL_DESTINATION "${CMAKE_INSTALL_LIBDIR}/cmake/qarv"
  PATH_VARS CMAKE_INSTALL_BINDIR)
write_basic_package_version_file("${PROJECT_BINARY_DIR}/qarvConfigVersion.cmake" COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/qarvConfig.cmake" "${PROJECT_BINARY_DIR}/qarvConfigVersion.cmake"
              "${PROJECT_SOURCE_DIR}/cmake/QarvAddSetup.cmake"
        DESTINATION "${CMAKE_INSTALL_LIBDIR}/cmake/qarv" COMPONENT library)

# The prefix is written when installing, not when configuring: a package is
# installed under /usr although the build was configured for /usr/local.
set(QARV_INSTALL_PREFIX "@QARV_INSTALL_PREFIX@")
configure_file("${PROJECT_SOURCE_DIR}/cmake/qarv.pc.in" "${PROJECT_BINARY_DIR}/qarv.pc.in" @ONLY)
install(CODE "
  file(READ \"${PROJECT_BINARY_DIR}/qarv.pc.in\" _pc)
  string(REPLACE \"@QARV_INSTALL_PREFIX@\" \"\${CMAKE_INSTALL_PREFIX}\" _pc \"\${_pc}\")
  file(WRITE \"${PROJECT_BINARY_DIR}/pkgconfig/qarv.pc\" \"\${_pc}\")"
  COMPONENT library)
install(FILES "${PROJECT_BINARY_DIR}/pkgconfig/qarv.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig" COMPONENT library)

if(TARGET qarv_tool)
  install(TARGETS qarv_tool RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT tool)
  if(TARGET qarv_man_page)
    # Its SEE ALSO names the documentation folder of the prefix installed
    # into (a package's /usr, not the build's /usr/local), so the page is
    # finished when installing, as qarv.pc is.
    set(_man "${PROJECT_BINARY_DIR}/tools/qarv/installed/qarv.1")
    install(CODE "
      include(\"${PROJECT_SOURCE_DIR}/tools/qarv/make_man_page.cmake\")
      qarv_finish_man_page(\"${PROJECT_BINARY_DIR}/tools/qarv/qarv.1.unfinished\"
                           \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/doc/qarv\" \"${_man}\")"
      COMPONENT tool)
    install(FILES "${_man}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT tool)
  endif()
  if(NOT WIN32 AND TARGET qarv_man_page)
    install(FILES "${PROJECT_BINARY_DIR}/tools/qarv/qarv.bash-completion"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME qarv COMPONENT tool)
  endif()
  if(NOT WIN32)
    # The copyright file in Debian's machine-readable form; beside it what
    # each license asks of a product that ships a loader, and the README
    # that the manual points to.
    configure_file("${PROJECT_SOURCE_DIR}/cmake/copyright.in" "${PROJECT_BINARY_DIR}/copyright" @ONLY)
    install(FILES "${PROJECT_BINARY_DIR}/copyright" "${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES"
                  "${PROJECT_SOURCE_DIR}/README.md"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/qarv" COMPONENT tool)
  endif()
endif()

# The loaders. On Windows setup.exe is a program beside qarv.exe. Elsewhere a
# loader is no command but a stub that goes onto media: it is data where
# `qarv create --sfx` looks, together with the Windows loaders of the mingw
# builds when they are given (QARV_WINDOWS_LOADER_X86_64, _I686), and the
# Linux loaders for other processors of the cross builds
# (QARV_LINUX_LOADER_AARCH64, _ARMHF, _RISCV64).
set(QARV_LOADER_DIR "lib/qarv/loaders")
set(QARV_WINDOWS_LOADER_X86_64 "" CACHE FILEPATH "setup.exe of a Windows x86_64 build, shipped as a loader")
set(QARV_WINDOWS_LOADER_I686 "" CACHE FILEPATH "setup.exe of a Windows i686 build, shipped as a loader")
if(TARGET setup AND WIN32)
  install(TARGETS setup RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT loader)
elseif(TARGET setup)
  install(PROGRAMS "$<TARGET_FILE:setup>" DESTINATION "${QARV_LOADER_DIR}" RENAME setup-linux COMPONENT loader)
  # Strip the copy, never the build's own file.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP AND NOT \"${CMAKE_STRIP}\" STREQUAL \"\")
      execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QARV_LOADER_DIR}/setup-linux\")
    endif()" COMPONENT loader)
endif()
foreach(_arch x86_64 i686)
  string(TOUPPER "${_arch}" _var)
  if(QARV_WINDOWS_LOADER_${_var})
    install(PROGRAMS "${QARV_WINDOWS_LOADER_${_var}}" DESTINATION "${QARV_LOADER_DIR}"
            RENAME "setup-windows-${_arch}.exe" COMPONENT loader)
  endif()
endforeach()
foreach(_arch aarch64 armhf riscv64)
  string(TOUPPER "${_arch}" _var)
  set(QARV_LINUX_LOADER_${_var} "" CACHE FILEPATH "setup of the linux-${_arch} build, shipped as a loader")
  if(QARV_LINUX_LOADER_${_var})
    install(PROGRAMS "${QARV_LINUX_LOADER_${_var}}" DESTINATION "${QARV_LOADER_DIR}"
            RENAME "setup-linux-${_arch}" COMPONENT loader)
  endif()
endforeach()
