list(APPEND DUVO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Favourites.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileNames.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FavouritesDocument.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FavouritesLock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileErrors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KickLibrary.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SampleLoader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SndfileReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Trash.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UserKicks.cpp
)
