list(APPEND DUVO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/KickEngine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KickHandOver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KickVoice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LengthCurve.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OfflineRender.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Parameters.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessingStages.cpp
)

# The stages' per-sample loops (square roots, clamps, the saturator) vectorise only when the
# compiler may drop errno for sqrt and evaluate both sides of a clamp; neither changes a result.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/ProcessingStages.cpp
        PROPERTIES COMPILE_FLAGS "-fno-math-errno -fno-trapping-math")
endif()
