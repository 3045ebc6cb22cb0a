# The plug-in and its static core.
#
# juce_add_plugin makes the target `Duvo`, a static library holding every JUCE module and
# all of src/. The formats (Duvo_VST3, Duvo_LV2, Duvo_Standalone), the tests, the
# benchmarks and duvo-cli all link it, so JUCE is compiled once and tests run the code
# that ships.

set(DUVO_LV2_URI "${DUVO_COMPANY_WEBSITE}/plugins/duvo")
# The LV2 metadata writes the address as a link (foaf:mbox <...>), so it needs its scheme: without
# one, hosts resolve it against the bundle's own file.
set(DUVO_COMPANY_EMAIL "mailto:support@quillfen.audio" CACHE STRING "Manufacturer e-mail as a mailto: URI, shown by plug-in hosts")

# LV2 is for Linux hosts; Windows hosts load the VST3.
if(WIN32)
    set(DUVO_FORMATS VST3 Standalone)
else()
    set(DUVO_FORMATS VST3 LV2 Standalone)
endif()

juce_add_plugin(Duvo
    PRODUCT_NAME "DUVO"
    COMPANY_NAME "Quillfen"
    COMPANY_WEBSITE "${DUVO_COMPANY_WEBSITE}"
    COMPANY_EMAIL "${DUVO_COMPANY_EMAIL}"
    VERSION ${PROJECT_VERSION}
    FORMATS ${DUVO_FORMATS}
    IS_SYNTH TRUE                       # an instrument: no audio input
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE    # Up/Down, Ctrl+Z and friends reach the editor
    PLUGIN_MANUFACTURER_CODE Qlfn       # stable: hosts key saved projects on these codes
    PLUGIN_CODE Duvo
    VST3_CATEGORIES Instrument Drum
    LV2URI "${DUVO_LV2_URI}"
    NEEDS_CURL TRUE                     # the update service talks HTTP
    NEEDS_WEB_BROWSER FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)      # `make install` copies; builds never touch ~/

include(${CMAKE_CURRENT_LIST_DIR}/../src/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../assets/assets.cmake)
target_sources(Duvo PRIVATE ${DUVO_SOURCES})
target_include_directories(Duvo PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../src)

# Our own files build warning-free under JUCE's recommended flags. They are applied per
# file so that JUCE's module sources, compiled in the same target, keep their own settings.
get_target_property(DUVO_WARNING_FLAGS juce::juce_recommended_warning_flags INTERFACE_COMPILE_OPTIONS)
set_source_files_properties(${DUVO_SOURCES} PROPERTIES COMPILE_OPTIONS "${DUVO_WARNING_FLAGS}")
# Nothing here relies on floating-point traps. Saying so lets GCC turn the clamps and selects
# of the per-sample loops into vector code; results are unchanged, bit for bit. Multiplies and
# adds are never fused behind our back, so the versions of a loop built for wider vector units
# (WideVectors.h) compute the very same bits as the plain one.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set_property(SOURCE ${DUVO_SOURCES} APPEND PROPERTY COMPILE_OPTIONS -fno-trapping-math -ffp-contract=off)
endif()

target_compile_definitions(Duvo
    PUBLIC
        # Debian's JUCE defaults the LV2 URI to the product name before the CMake value
        # is read, so library and manifest would disagree: define it ourselves.
        JucePlugin_LV2URI="${DUVO_LV2_URI}"
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=$<NOT:$<BOOL:${WIN32}>>     # Windows talks HTTP through WinINet
        JUCE_INCLUDE_FLAC_CODE=0          # system libFLAC
        JUCE_INCLUDE_OGGVORBIS_CODE=0     # system libvorbis
        JUCE_DISPLAY_SPLASH_SCREEN=0      # GPL-3.0-or-later build
        JUCE_REPORT_APP_USAGE=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_PLUGINHOST_VST3=1            # the bundle test loads our built VST3 ...
        JUCE_PLUGINHOST_LV2=$<NOT:$<BOOL:${WIN32}>>  # ... and LV2 the way a host does
        JUCE_MODAL_LOOPS_PERMITTED=0
        DUVO_VERSION_STRING="${PROJECT_VERSION}")

# The web addresses reach only the one file that hands them out, so changing one rebuilds that
# file rather than every JUCE module of the core.
set_property(SOURCE ${DUVO_SRC_DIR}/ui/ProductLinks.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    DUVO_UPDATE_URL="${DUVO_UPDATE_URL}"
    DUVO_SUPPORT_EMAIL="${DUVO_SUPPORT_EMAIL}"
    DUVO_MANUAL_URL="${DUVO_MANUAL_URL}"
    DUVO_WEBSITE_URL="${DUVO_COMPANY_WEBSITE}")

# The modules are linked privately: linking them publicly would make every consumer compile
# JUCE's sources again. Consumers get the core's include paths and definitions through
# duvo_core instead (the same re-export JUCE uses for its own format targets).
target_link_libraries(Duvo
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_dsp
        juce::juce_gui_extra
        juce::juce_recommended_config_flags
        nlohmann_json::nlohmann_json      # header-only; only the update service includes it
        pugixml::pugixml                  # only src/persistence/OutsideXml.cpp includes it
    PUBLIC
        DuvoUiAssets                      # fonts and images; public so tests see BinaryData.h
        PkgConfig::DUVO_CODECS)

if(WIN32)
    # Debian's JUCE is built against system libraries; on Windows those are ours, cross-built
    # (scripts/windows/build-deps.sh): FreeType for our embedded fonts, and the image codecs,
    # which JUCE's Windows targets do not link. zlib last: libpng needs it.
    pkg_check_modules(DUVO_WINDOWS_LIBS REQUIRED IMPORTED_TARGET freetype2 libpng16 libjpeg)
    target_link_libraries(Duvo PUBLIC PkgConfig::DUVO_WINDOWS_LIBS z)
endif()

# JACK among the standalone's audio devices. JUCE opens libjack itself when it looks for devices,
# so nothing links it and the standalone starts where it is not installed. Only the audio-device
# module's own source reads the flag (its header just defaults it to 0), so it is set on that file
# alone: every other file of the core keeps its flags, and ccache its objects.
get_target_property(duvo_juce_modules_dir juce::juce_audio_devices INTERFACE_JUCE_MODULE_PATH)
if(NOT WIN32)
    set_property(SOURCE ${duvo_juce_modules_dir}/juce_audio_devices/juce_audio_devices.cpp
        APPEND PROPERTY COMPILE_DEFINITIONS JUCE_JACK=1)
endif()

# The standalone is JUCE's own application except for its settings file, which JUCE reads only
# once our check has passed it (src/standalone; the check itself is in the core, for the tests),
# and its main(), which answers --help and --version and checks the display before JUCE opens it.
# Those checks talk to X11 and JACK directly, so they are built into the standalone only; on
# Windows, JUCE answers them itself (WindowsDesktop.cpp).
target_compile_definitions(Duvo_Standalone PRIVATE
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1)
if(WIN32)
    set(DUVO_STANDALONE_APP_SOURCES
        ${DUVO_SRC_DIR}/standalone/DuvoStandaloneApp.cpp
        ${DUVO_SRC_DIR}/standalone/WindowsDesktop.cpp)
else()
    set(DUVO_STANDALONE_APP_SOURCES
        ${DUVO_SRC_DIR}/standalone/DuvoStandaloneApp.cpp
        ${DUVO_SRC_DIR}/standalone/X11Desktop.cpp
        ${DUVO_SRC_DIR}/standalone/JackServer.cpp)
endif()
target_sources(Duvo_Standalone PRIVATE ${DUVO_STANDALONE_APP_SOURCES})
set_source_files_properties(${DUVO_STANDALONE_APP_SOURCES} PROPERTIES COMPILE_OPTIONS "${DUVO_WARNING_FLAGS}")
if(NOT WIN32)
    find_package(X11 REQUIRED)
    target_link_libraries(Duvo_Standalone PRIVATE X11::X11 ${CMAKE_DL_LIBS})
endif()

# What tests, benchmarks and tools link: the core library plus its build settings.
add_library(duvo_core INTERFACE)
target_link_libraries(duvo_core INTERFACE Duvo)
target_include_directories(duvo_core INTERFACE $<TARGET_PROPERTY:Duvo,INCLUDE_DIRECTORIES>)
target_compile_definitions(duvo_core INTERFACE $<TARGET_PROPERTY:Duvo,COMPILE_DEFINITIONS>)

# The factory kicks sit next to the standalone and beside each bundle, as after install.
function(duvo_place_factory_kicks format_target destination)
    add_custom_command(TARGET ${format_target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E rm -rf "${destination}/DUVO Presets"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${destination}/DUVO Presets"
        COMMAND ${CMAKE_COMMAND} -E copy_directory "${DUVO_FACTORY_KICKS_DIR}" "${destination}/DUVO Presets"
        VERBATIM)
endfunction()
