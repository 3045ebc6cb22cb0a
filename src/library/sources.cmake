list(APPEND DUVO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Favourites.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FavouritesDocument.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KickChunks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KickLibrary.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Mp3Format.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SampleLoader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UserKicks.cpp
)
