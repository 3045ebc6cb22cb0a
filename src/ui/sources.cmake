list(APPEND DUVO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AppIcon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EmbeddedImage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FineSlider.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Fonts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SegmentedMeter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WaveformDisplay.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QFXLookAndFeel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FavouriteStar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KickListModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PresetBrowserPopup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RemovalDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProductLinks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SettingsPanel.cpp
)
