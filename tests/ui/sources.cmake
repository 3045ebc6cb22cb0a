list(APPEND DUVO_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SegmentedMeterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WaveformDisplayTest.cpp
)
