# The floor: everything that talks to the operating system, and the only folder that includes
# its headers. The files here are the same on every system; posix/ and windows/ each hold one
# system's side of the same headers.
list(APPEND DUVO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AtomicFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileErrors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileNames.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileSystem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegularFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StrictUtf8.cpp
)

if(WIN32)
    set(DUVO_PLATFORM_SYSTEM_DIR ${CMAKE_CURRENT_LIST_DIR}/windows)
    list(APPEND DUVO_SOURCES ${DUVO_PLATFORM_SYSTEM_DIR}/WideText.cpp)
else()
    set(DUVO_PLATFORM_SYSTEM_DIR ${CMAKE_CURRENT_LIST_DIR}/posix)
endif()

foreach(part AtomicFile CommandLine DragFolder FavouritesLock FileSystem Interrupt Process QuitSignalListener RegularFile
        SystemFolders Terminal Trash)
    list(APPEND DUVO_SOURCES ${DUVO_PLATFORM_SYSTEM_DIR}/${part}.cpp)
endforeach()
