# The UI's assets, compiled into the core as binary data (BinaryData::…). Listed one by one so a
# stray file in assets/ never ends up in the program. The fonts come from tools/fonts, the images
# and the icon from our generators in tools/ (see the README there).
set(DUVO_UI_ASSETS
    ${CMAKE_CURRENT_LIST_DIR}/fonts/QFXUISans-Regular.ttf
    ${CMAKE_CURRENT_LIST_DIR}/fonts/QFXUISans-SemiBold.ttf
    ${CMAKE_CURRENT_LIST_DIR}/fonts/QFXUISans-Bold.ttf
    ${CMAKE_CURRENT_LIST_DIR}/images/knob.png
    ${CMAKE_CURRENT_LIST_DIR}/images/grain.png
    ${CMAKE_CURRENT_LIST_DIR}/icons/duvo-128.png)   # the standalone window's icon
juce_add_binary_data(DuvoUiAssets
    NAMESPACE BinaryData
    HEADER_NAME BinaryData.h
    SOURCES ${DUVO_UI_ASSETS})
# JUCE's generating step depends only on the list of names, which configuring writes anew: a
# changed asset reconfigures, so the program never keeps the bytes of an older one.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DUVO_UI_ASSETS})
