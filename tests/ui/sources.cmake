list(APPEND DUVO_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SettingsPanelTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UpdateServiceTest.cpp
)
