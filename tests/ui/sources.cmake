list(APPEND DUVO_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SegmentedMeterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WaveformDisplayTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FontsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GrainTextureTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QFXLookAndFeelTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PresetBrowserPopupTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SettingsPanelTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UpdateServiceTest.cpp
)
