list(APPEND DUVO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BackgroundTexture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DuvoAudioProcessorEditor.cpp
)
