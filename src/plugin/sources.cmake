list(APPEND DUVO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DuvoAudioProcessor.cpp
)
