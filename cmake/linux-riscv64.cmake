set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(QARV_LINUX_TRIPLE riscv64-linux-gnu)
set(QARV_QEMU_ARCH riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
