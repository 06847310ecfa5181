# The installed program, as a desktop lists and opens it: `cmake --install` (and `make install`)
# puts under the prefix
#   bin/zenithara, bin/zenithara-widget          the program and the desktop widget
#   share/zenithara/                             their data: the sky data, ephemerides, images, maps
#                                                and sounds the build makes, and the resources
#                                                (shaders, help pages, string tables) of resources/
#   share/applications/, share/mime/packages/    the desktop entries (URL schemes, document types,
#                                                quick actions) and the document types
#   share/icons/hicolor/                         the icon, scalable and in the usual sizes
#   share/metainfo/                              the AppStream description
#   share/man/man1/zenithara.1                   the manual page, made from the program's --help
# The program finds its data there from its own path (app/core AppBridge: an executable in a bin
# folder with share/zenithara beside it). `cpack -G DEB` in the build folder (make package) packs
# the same files as a Debian package whose dependencies are the shared libraries the two programs
# load and the run-time packages named below.
include(GNUInstallDirs)

# The version is the application's short version (ZenitharaAppDelegate::kShortVersion).
file(STRINGS ${CMAKE_SOURCE_DIR}/app/core/delegate/ZenitharaAppDelegate.h ZENITHARA_VERSION_LINE
     REGEX "kShortVersion = \"[0-9.]+\"")
string(REGEX MATCH "[0-9]+(\\.[0-9]+)+" ZENITHARA_VERSION "${ZENITHARA_VERSION_LINE}")
if(NOT ZENITHARA_VERSION)
  message(FATAL_ERROR "The application's short version was not found in ZenitharaAppDelegate.h")
endif()
set(ZENITHARA_APP_ID com.vantorel.zenithara)
set(ZENITHARA_DATA_DIR ${CMAKE_INSTALL_DATADIR}/zenithara)

# The programs, and the device REST client library the program loads, found beside them from
# wherever the prefix lies.
install(TARGETS zenithara zenithara-widget RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(TARGETS GlimmeraApi LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT program NAMELINK_SKIP)
file(RELATIVE_PATH ZENITHARA_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
set_target_properties(zenithara PROPERTIES INSTALL_RPATH "$ORIGIN/${ZENITHARA_BIN_TO_LIB}")

# Their data: the resources of the source tree that the program reads at run time, and what the
# build makes into the build folder (the bundle of the build tree).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/Shaders ${CMAKE_SOURCE_DIR}/resources/Help
                  ${CMAKE_SOURCE_DIR}/resources/SkyInfo ${CMAKE_SOURCE_DIR}/resources/html
                  ${CMAKE_SOURCE_DIR}/resources/strings
        DESTINATION ${ZENITHARA_DATA_DIR} COMPONENT program)
install(FILES ${CMAKE_SOURCE_DIR}/resources/CradloScopeModels.tsv ${CMAKE_SOURCE_DIR}/resources/OnDemandData.json
              ${CMAKE_SOURCE_DIR}/resources/DATA-SOURCES.md
        DESTINATION ${ZENITHARA_DATA_DIR} COMPONENT program)
install(DIRECTORY ${CMAKE_BINARY_DIR}/SkyData ${CMAKE_BINARY_DIR}/SkyImages ${CMAKE_BINARY_DIR}/Sounds
                  ${CMAKE_BINARY_DIR}/Maps
        DESTINATION ${ZENITHARA_DATA_DIR} COMPONENT program)
# The spoken eclipse sounds and Tone.caf lie loose in the build folder.
install(CODE "file(GLOB zenithara_sounds \"${CMAKE_BINARY_DIR}/*.caf\")
              file(INSTALL \${zenithara_sounds}
                   DESTINATION \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ZENITHARA_DATA_DIR}\")"
        COMPONENT program)

# The desktop entries of the installed programs: the build tree's own (which name the build
# folder's programs) with the installed paths.
foreach(entry zenithara zenithara-widget)
  install(CODE "set(ZENITHARA_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/zenithara\")
                set(ZENITHARA_WIDGET_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/zenithara-widget\")
                configure_file(\"${CMAKE_SOURCE_DIR}/resources/desktop/${entry}.desktop.in\"
                               \"${CMAKE_BINARY_DIR}/installed/${entry}.desktop\" @ONLY)"
          COMPONENT desktop)
  install(FILES ${CMAKE_BINARY_DIR}/installed/${entry}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT desktop)
endforeach()
# The widget's entry once more, for `make install` to copy into the user's autostart folder.
install(FILES ${CMAKE_BINARY_DIR}/installed/zenithara-widget.desktop DESTINATION ${ZENITHARA_DATA_DIR}/autostart
        COMPONENT desktop)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/zenithara-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME zenithara.xml COMPONENT desktop)

# The icon: the SVG, and PNG renderings of it in the sizes desktops look for first.
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/zenithara.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT desktop)
set(ZENITHARA_ICON_SIZES 16 24 32 48 64 128 256)
set(ZENITHARA_ICON_PNGS)
foreach(size ${ZENITHARA_ICON_SIZES})
  list(APPEND ZENITHARA_ICON_PNGS ${CMAKE_BINARY_DIR}/icons/${size}/zenithara.png)
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}/zenithara.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT desktop)
endforeach()
add_custom_command(OUTPUT ${ZENITHARA_ICON_PNGS}
                   COMMAND render_icon ${CMAKE_SOURCE_DIR}/resources/desktop/zenithara.svg ${CMAKE_BINARY_DIR}/icons
                           ${ZENITHARA_ICON_SIZES}
                   DEPENDS render_icon ${CMAKE_SOURCE_DIR}/resources/desktop/zenithara.svg
                   COMMENT "Rendering the program's icon"
                   VERBATIM)

# The AppStream description.
configure_file(${CMAKE_SOURCE_DIR}/resources/desktop/zenithara.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/installed/${ZENITHARA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/installed/${ZENITHARA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT desktop)

# The manual page: the options section is the program's --help.
set(ZENITHARA_MANPAGE ${CMAKE_BINARY_DIR}/installed/zenithara.1)
add_custom_command(OUTPUT ${ZENITHARA_MANPAGE}
                   COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/manpage/make_manpage.py $<TARGET_FILE:zenithara>
                           ${ZENITHARA_MANPAGE}
                   DEPENDS zenithara ${CMAKE_SOURCE_DIR}/tools/manpage/make_manpage.py
                   COMMENT "Writing the manual page from zenithara --help"
                   VERBATIM)
add_custom_target(desktop_files ALL DEPENDS ${ZENITHARA_MANPAGE} ${ZENITHARA_ICON_PNGS})
install(FILES ${ZENITHARA_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)

# The Debian package: the program and desktop components in one package.
set(CPACK_PACKAGE_NAME zenithara)
set(CPACK_PACKAGE_VERSION ${ZENITHARA_VERSION})
set(CPACK_PACKAGE_VENDOR "Vantorel")
set(CPACK_PACKAGE_CONTACT "Zenithara developers <zenithara@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Planetarium and telescope control")
set(CPACK_PACKAGE_DESCRIPTION
    "Sky chart of any place and time, sky events and eclipses, observing lists, sessions and
observations, and telescope control through INDI, Alpaca, serial and Wi-Fi mounts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The desktop entries name the programs by their installed paths, so the package is staged with
# DESTDIR under the final prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL program desktop)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the programs load besides their linked libraries: Mesa's EGL and software driver, Qt's
# positioning plugins (GeoClue), GStreamer's decoders of the sounds, the speech recognizer's US
# English model and the fonts the chart's text is set in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libegl-mesa0, libgl1-mesa-dri, libqt6positioning6-plugins, gstreamer1.0-plugins-base, \
gstreamer1.0-plugins-good, pocketsphinx-en-us, fonts-dejavu-core, fonts-noto-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-libav, indi-bin, desktop-file-utils, shared-mime-info")
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
include(CPack)
