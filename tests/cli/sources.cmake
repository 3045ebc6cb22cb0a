list(APPEND DUVO_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AnalyseCommandTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CommandLineTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InterruptTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RenderCommandTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/JobsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KickTuningTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TuneToTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Utf8TextTest.cpp
    # the tuning is tested in-process too, so every pass it makes can be seen
    ${PROJECT_SOURCE_DIR}/tools/cli/KickTuning.cpp
    ${PROJECT_SOURCE_DIR}/tools/cli/TuneTarget.cpp
)
