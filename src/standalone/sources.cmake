# The check on the standalone's settings file and where its window opens live in the core, where
# the tests reach them; the application itself (DuvoStandaloneApp.cpp and its talks with X11 and
# JACK) is built into the standalone only (cmake/DuvoPlugin.cmake).
list(APPEND DUVO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SettingsFileCheck.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowPlacement.cpp
)
