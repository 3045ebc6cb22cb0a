# The floor: everything that talks to the operating system, and the only folder that includes
# its headers. Another system is another set of these .cpp files behind the same headers.
list(APPEND DUVO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AtomicFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DragFolder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FavouritesLock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileErrors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileNames.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileSystem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Interrupt.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Process.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QuitSignalListener.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegularFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StrictUtf8.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Terminal.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Trash.cpp
)
