set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(QARV_LINUX_TRIPLE riscv64-linux-gnu)
set(QARV_QEMU_ARCH riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
# The loader's one-byte atomics have no instruction of their own on riscv64:
# gcc calls them in libatomic, which a static program must name.
set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "-latomic")
