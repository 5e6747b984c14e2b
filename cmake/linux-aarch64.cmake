set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QARV_LINUX_TRIPLE aarch64-linux-gnu)
set(QARV_QEMU_ARCH aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
