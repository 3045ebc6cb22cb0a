# The check on the standalone's settings file lives in the core, where the tests reach it; the
# application itself (DuvoStandaloneApp.cpp) is built into the standalone only (cmake/DuvoPlugin.cmake).
list(APPEND DUVO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SettingsFileCheck.cpp
)
