# The check on the standalone's settings file and its handling of quit signals live in the core,
# where the tests reach them; the application itself (DuvoStandaloneApp.cpp) is built into the
# standalone only (cmake/DuvoPlugin.cmake).
list(APPEND DUVO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/QuitSignalListener.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SettingsFileCheck.cpp
)
