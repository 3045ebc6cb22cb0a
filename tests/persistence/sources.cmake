list(APPEND DUVO_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BoundedXmlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PluginStateTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StrictNumberTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UiPreferencesTest.cpp
)
