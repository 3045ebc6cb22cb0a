list(APPEND DUVO_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BackgroundTextureTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClickCatcherTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GearButtonTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GrainOverlayTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HeaderIconButtonTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DuvoAudioProcessorEditorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DuvoEditorContentTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileUriListTest.cpp
)
