# CPack: a .deb on Linux (the tool, the loaders as data, the library) and a
# .zip for Windows, from which scripts/package takes qarv.exe and setup.exe
# and adds the 32-bit setup.exe of the mingw32 build. Programs ship stripped.
set(CPACK_PACKAGE_NAME qarv)
set(CPACK_PACKAGE_VENDOR "qarv developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${QARV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QARV_PACKAGE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
# Folders in the packages get the same permissions whatever the umask of the
# build (files get theirs from the install rules); file times come from
# SOURCE_DATE_EPOCH, which scripts/package sets.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" _arch)
  set(CPACK_SYSTEM_NAME "windows-${_arch}")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_COMPONENTS_ALL tool loader library)
endif()
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
include(CPack)
