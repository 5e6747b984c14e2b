target_sources(qarv PRIVATE ${CMAKE_CURRENT_LIST_DIR}/${QARV_PLATFORM_OS}/stdio_mode.cpp)
