list(APPEND DUVO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BoundedXml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PluginState.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StrictNumber.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UiPreferences.cpp
)
