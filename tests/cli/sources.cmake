list(APPEND DUVO_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AnalyseCommandTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CommandLineTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InterruptTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RenderCommandTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/JobsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TuneToTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Utf8TextTest.cpp
)
