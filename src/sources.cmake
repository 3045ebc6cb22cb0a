# Every source file of the core, listed explicitly; each folder keeps its own list.
set(DUVO_SRC_DIR ${CMAKE_CURRENT_LIST_DIR})
set(DUVO_SOURCES)
include(${DUVO_SRC_DIR}/engine/sources.cmake)
include(${DUVO_SRC_DIR}/library/sources.cmake)
include(${DUVO_SRC_DIR}/pitch/sources.cmake)
include(${DUVO_SRC_DIR}/persistence/sources.cmake)
include(${DUVO_SRC_DIR}/editor/sources.cmake)
include(${DUVO_SRC_DIR}/ui/sources.cmake)
