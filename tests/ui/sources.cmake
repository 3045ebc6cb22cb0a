list(APPEND DUVO_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AppIconTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SegmentedMeterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WaveformDisplayTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EmbeddedImageTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FontsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GrainTextureTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QFXLookAndFeelTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PresetBrowserPopupTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SettingsPanelTest.cpp
)
# The icon test compares the committed icons with the generator's drawing.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/AppIconTest.cpp PROPERTIES
    COMPILE_DEFINITIONS DUVO_ICONS_DIR="${PROJECT_SOURCE_DIR}/assets/icons")
