set(CMAKE_SYSTEM_PROCESSOR armv7)
set(QARV_LINUX_TRIPLE arm-linux-gnueabihf)
set(QARV_QEMU_ARCH arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
