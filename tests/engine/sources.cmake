list(APPEND DUVO_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AudioThreadSafetyTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KickHandOverTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KickVoiceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KickVoiceAccuracyTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LengthCurveTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessingStagesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessorSilenceTest.cpp
)
