list(APPEND DUVO_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AtomicFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OutsideXmlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PluginStateTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegularFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StrictNumberTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StrictUtf8Test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UiPreferencesTest.cpp
)
