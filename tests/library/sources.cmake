list(APPEND DUVO_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FavouritesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KickDecodingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KickFileFaultsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KickLibraryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SampleLoaderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SpecialFilesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UserKicksTest.cpp
)
