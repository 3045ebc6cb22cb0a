list(APPEND DUVO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BatchedFramePitch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PitchDetection.cpp
)
