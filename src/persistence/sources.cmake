list(APPEND DUVO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/OutsideXml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PluginState.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StrictNumber.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UiPreferences.cpp
)
