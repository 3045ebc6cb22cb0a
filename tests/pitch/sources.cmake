list(APPEND DUVO_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PitchDetectionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PitchDetectionEquivalenceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FactoryKickPitchTest.cpp
)
