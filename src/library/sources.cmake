list(APPEND DUVO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DragExport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Favourites.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FavouritesDocument.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KickLibrary.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SampleLoader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SndfileReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UserKicks.cpp
)
