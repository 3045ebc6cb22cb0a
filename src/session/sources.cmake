list(APPEND DUVO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DuvoSession.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KeyCache.cpp
    ${CMAKE_CURRENT_LIST_DIR}/History.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UpdateService.cpp
)
