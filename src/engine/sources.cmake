list(APPEND DUVO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DragExport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DuvoAudioProcessor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/History.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KickHandOver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KickVoice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LengthCurve.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessingStages.cpp
)
