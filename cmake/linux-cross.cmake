# What every Linux cross build shares: Debian's cross compiler for
# QARV_LINUX_TRIPLE and its libraries, and qemu's user-mode emulator
# (QARV_QEMU_ARCH) to run what it builds. Only the loader is built: it is a
# static program, so the emulator needs no library of the target either.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${QARV_LINUX_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QARV_LINUX_TRIPLE}-g++)
# The size-minded build's libraries hold link-time optimisation objects,
# which only gcc's archiver wrapper indexes.
set(CMAKE_AR ${QARV_LINUX_TRIPLE}-gcc-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${QARV_LINUX_TRIPLE}-gcc-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${QARV_LINUX_TRIPLE}-strip CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${QARV_LINUX_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(QARV_QEMU qemu-${QARV_QEMU_ARCH}-static)
if(QARV_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QARV_QEMU})
endif()
