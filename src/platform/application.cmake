target_sources(qarv PRIVATE ${CMAKE_CURRENT_LIST_DIR}/application.cpp)
