# Installs the library as a package: headers under include/qarv/<area>/, the
# static library, a CMake package (find_package(qarv) -> qarv::qarv) and a
# pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

foreach(area util platform codec archive version)
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/src/${area}/"
          DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/qarv/${area}"
          COMPONENT library
          FILES_MATCHING PATTERN "*.hpp"
          PATTERN "posix" EXCLUDE PATTERN "win32" EXCLUDE)
endforeach()

install(TARGETS qarv qarv_defaults EXPORT qarvTargets
        ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT library
        INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/qarv")
install(EXPORT qarvTargets NAMESPACE qarv:: DESTINATION "${CMAKE_INSTALL_LIBDIR}/cmake/qarv" COMPONENT library)

configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/qarvConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/qarvConfig.cmake" INSTALL_DESTINATION "${CMAKE_INSTALL_LIBDIR}/cmake/qarv")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/qarvConfigVersion.cmake" COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/qarvConfig.cmake" "${PROJECT_BINARY_DIR}/qarvConfigVersion.cmake"
        DESTINATION "${CMAKE_INSTALL_LIBDIR}/cmake/qarv" COMPONENT library)

configure_file("${PROJECT_SOURCE_DIR}/cmake/qarv.pc.in" "${PROJECT_BINARY_DIR}/qarv.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/qarv.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig" COMPONENT library)

# The programs: the tool, and the loader where it is built.
if(TARGET qarv_tool)
  install(TARGETS qarv_tool RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT tool)
endif()
if(TARGET setup)
  install(TARGETS setup RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT loader)
endif()
