# The Debian package (`make package`): install rules for the system-wide places Linux hosts and
# desktops look in, and CPack's DEB generator on top of them. It packages the formats this build
# tree already made, so making the package costs no second build.

include(GNUInstallDirs)

set(DUVO_PACKAGE_NAME duvo)
set(DUVO_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
set(DUVO_PACKAGING_OUT "${CMAKE_BINARY_DIR}/packaging")
# rDNS of the company's website; names the menu entry, its icon and the software-centre listing.
set(DUVO_APP_ID "audio.quillfen.duvo")
# Every DUVO build looks here for its factory kicks when none lie next to it (JUCE's machine-wide
# application-data folder on Linux), so the package installs them once, here, for all formats.
set(DUVO_SYSTEM_PRESETS_DIR "/opt/Quillfen/DUVO/Presets")

# The release being packaged is the changelog's newest entry; its date also dates the manual pages
# and the software-centre release.
file(STRINGS "${DUVO_PACKAGING_DIR}/changelog" duvo_changelog_lines)
list(GET duvo_changelog_lines 0 duvo_changelog_head)
string(REGEX MATCH "^${DUVO_PACKAGE_NAME} \\(([^)]+)\\)" duvo_match "${duvo_changelog_head}")
set(DUVO_CHANGELOG_VERSION "${CMAKE_MATCH_1}")
if(NOT DUVO_CHANGELOG_VERSION STREQUAL PROJECT_VERSION)
    # The package test fails on this too; a warning here says it early.
    message(WARNING "packaging/changelog's newest entry is ${DUVO_CHANGELOG_VERSION}, the project is ${PROJECT_VERSION}: add an entry")
endif()
foreach(duvo_line IN LISTS duvo_changelog_lines)
    if(duvo_line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
        set(duvo_day "${CMAKE_MATCH_1}")
        set(duvo_month_name "${CMAKE_MATCH_2}")
        set(duvo_year "${CMAKE_MATCH_3}")
        set(duvo_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
        list(FIND duvo_months "${duvo_month_name}" duvo_month)
        math(EXPR duvo_month "${duvo_month} + 1")
        string(REGEX REPLACE "^([0-9])$" "0\\1" duvo_month "${duvo_month}")
        string(REGEX REPLACE "^([0-9])$" "0\\1" duvo_day "${duvo_day}")
        set(DUVO_RELEASE_DATE "${duvo_year}-${duvo_month}-${duvo_day}")
        break()
    endif()
endforeach()
if(NOT DUVO_RELEASE_DATE)
    message(FATAL_ERROR "packaging/changelog: no dated entry")
endif()

# Files with the version and addresses filled in, and the compressed copies Debian asks for
# (gzip -n: no name or time stamp inside, so the same sources give the same package).
configure_file("${DUVO_PACKAGING_DIR}/${DUVO_APP_ID}.metainfo.xml.in" "${DUVO_PACKAGING_OUT}/${DUVO_APP_ID}.metainfo.xml" @ONLY)
set(duvo_compressed)
foreach(duvo_page duvo.1 duvo-cli.1 changelog)
    if(duvo_page STREQUAL "changelog")
        configure_file("${DUVO_PACKAGING_DIR}/${duvo_page}" "${DUVO_PACKAGING_OUT}/${duvo_page}" COPYONLY)
    else()
        configure_file("${DUVO_PACKAGING_DIR}/${duvo_page}" "${DUVO_PACKAGING_OUT}/${duvo_page}" @ONLY)
    endif()
    add_custom_command(
        OUTPUT "${DUVO_PACKAGING_OUT}/${duvo_page}.gz"
        COMMAND gzip -9 -n -k -f "${DUVO_PACKAGING_OUT}/${duvo_page}"
        DEPENDS "${DUVO_PACKAGING_OUT}/${duvo_page}"
        COMMENT "Compressing ${duvo_page}"
        VERBATIM)
    list(APPEND duvo_compressed "${DUVO_PACKAGING_OUT}/${duvo_page}.gz")
endforeach()
add_custom_target(duvo_package_files ALL DEPENDS ${duvo_compressed})

# What the package installs. Plug-ins go where every Linux host scans system-wide: /usr/lib, not
# the multiarch library folder.
set(duvo_artefacts "${CMAKE_BINARY_DIR}/Duvo_artefacts/$<CONFIG>")
set(duvo_dir_permissions
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(DIRECTORY "${duvo_artefacts}/VST3/DUVO.vst3"
    DESTINATION lib/vst3 DIRECTORY_PERMISSIONS ${duvo_dir_permissions})
# The LV2 build keeps a copy of the kicks inside its bundle for home-folder installs; the package
# has them once in the machine-wide folder, which the plug-in finds when the copy is absent.
install(DIRECTORY "${duvo_artefacts}/LV2/DUVO.lv2"
    DESTINATION lib/lv2 DIRECTORY_PERMISSIONS ${duvo_dir_permissions}
    PATTERN "DUVO Presets" EXCLUDE)
install(PROGRAMS "$<TARGET_FILE:Duvo_Standalone>" DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME duvo)
install(PROGRAMS "$<TARGET_FILE:duvo-cli>" DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY "${DUVO_FACTORY_KICKS_DIR}/"
    DESTINATION "${DUVO_SYSTEM_PRESETS_DIR}" DIRECTORY_PERMISSIONS ${duvo_dir_permissions})

# Stripped the way Debian strips (dh_strip): CMake's own --strip reaches only install(TARGETS),
# and the plug-ins are bundles, not targets it installs.
install(CODE "set(duvo_strip \"${CMAKE_STRIP}\")")
install(CODE [[
    if(CMAKE_INSTALL_DO_STRIP)
        set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
        file(GLOB duvo_libraries "${root}/lib/vst3/DUVO.vst3/Contents/*/DUVO.so" "${root}/lib/lv2/DUVO.lv2/*.so")
        foreach(file IN LISTS duvo_libraries)
            execute_process(COMMAND "${duvo_strip}" --remove-section=.comment --remove-section=.note --strip-unneeded "${file}"
                            COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
        foreach(file "${root}/bin/duvo" "${root}/bin/duvo-cli")
            execute_process(COMMAND "${duvo_strip}" --remove-section=.comment --remove-section=.note "${file}"
                            COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()
]])

# The desktop: menu entry, icon in every size (drawn by tools/imagegen), software-centre listing.
install(FILES "${DUVO_PACKAGING_DIR}/${DUVO_APP_ID}.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${DUVO_PACKAGING_OUT}/${DUVO_APP_ID}.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES "${PROJECT_SOURCE_DIR}/assets/icons/duvo.svg"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${DUVO_APP_ID}.svg)
foreach(duvo_size 16 22 24 32 48 64 128 256)
    install(FILES "${PROJECT_SOURCE_DIR}/assets/icons/duvo-${duvo_size}.png"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${duvo_size}x${duvo_size}/apps RENAME ${DUVO_APP_ID}.png)
endforeach()

# Manual pages, shell completion, and the documents every Debian package carries.
install(FILES "${DUVO_PACKAGING_OUT}/duvo.1.gz" "${DUVO_PACKAGING_OUT}/duvo-cli.1.gz"
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES "${DUVO_PACKAGING_DIR}/duvo-cli.bash-completion"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME duvo-cli)
install(FILES "${DUVO_PACKAGING_DIR}/copyright" "${DUVO_PACKAGING_OUT}/changelog.gz"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${DUVO_PACKAGE_NAME})
install(FILES "${DUVO_PACKAGING_DIR}/lintian-overrides"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${DUVO_PACKAGE_NAME})

# CPack's DEB generator.
find_program(DUVO_DPKG dpkg)
if(DUVO_DPKG)
    execute_process(COMMAND "${DUVO_DPKG}" --print-architecture
                    OUTPUT_VARIABLE DUVO_DEB_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(NOT DUVO_DEB_ARCHITECTURE)
    set(DUVO_DEB_ARCHITECTURE "unknown")
endif()
set(DUVO_DEB_FILE "${CMAKE_BINARY_DIR}/${DUVO_PACKAGE_NAME}_${PROJECT_VERSION}_${DUVO_DEB_ARCHITECTURE}.deb")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${DUVO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quillfen")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "kick-drum instrument: VST3 and LV2 plug-ins, standalone and command line")
set(CPACK_PACKAGE_DESCRIPTION
"DUVO plays one kick drum at a time, picked from a library of factory kicks
and your own. Play it from any MIDI note or from the round trigger in its
window, and shape it with TRANSIENT, PUNCH, LENGTH, TONE and OUTPUT. Each
kick's recorded pitch is measured and shown as a note name.

This package installs the VST3 and LV2 plug-ins, the standalone application
(duvo) with its menu entry, and duvo-cli, which measures and renders whole
folders of kicks from a shell.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)          # duvo_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${DUVO_DEB_ARCHITECTURE}")
string(REGEX REPLACE "^mailto:" "" duvo_maintainer_email "${DUVO_SUPPORT_EMAIL}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quillfen <${duvo_maintainer_email}>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${DUVO_COMPANY_WEBSITE}")
# Libraries the programs link are found by dpkg-shlibdeps; JUCE opens the X11 ones itself at run
# time, and libsndfile reads .mp3 kicks through libmpg123, so those are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1, libmpg123-0")
# The standalone also plays through JACK when a server runs; JUCE opens its library if present.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2")
# With either program on the PATH, JUCE shows the desktop's own file dialog for adding kicks.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zenity | kdialog")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
