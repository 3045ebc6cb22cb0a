list(APPEND DUVO_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/HistoryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KeyCacheTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UpdateServiceTest.cpp
)
