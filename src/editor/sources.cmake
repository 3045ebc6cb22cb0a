list(APPEND DUVO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BackgroundTexture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DuvoAudioProcessorEditor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClickCatcher.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GearButton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GrainOverlay.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HeaderIconButton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DuvoEditorContent.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileUriList.cpp
)
