list(APPEND DUVO_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AtomicFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileSystemTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QuitSignalListenerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegularFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StrictUtf8Test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SystemFoldersTest.cpp
)
