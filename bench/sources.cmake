list(APPEND DUVO_BENCH_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ChainBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessorBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KeyCacheBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PitchBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoadBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PresetBrowserBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditorBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FavouritesBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CliJobsBench.cpp
)
