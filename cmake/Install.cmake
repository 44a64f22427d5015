# The installed program, laid out as Linux desktops expect (FHS), and its Debian package.
#   bin/velmora
#   lib/velmora/              velmora-ffmpeg.so, the FFmpeg decoders the program loads at run time
#   share/velmora/            empty.db and license.txt (the program looks here when they are
#                             not beside it)
#   share/applications/       the menu entry
#   share/icons/hicolor/      the program icon, scalable and in six sizes
#   share/metainfo/           the AppStream description for software centres
# VELMORA_APP_ID and VELMORA_SHARED_DATA_DIR are set by the top-level CMakeLists.txt.
set(VELMORA_HOMEPAGE_URL "https://www.orvante.com/velmora/" CACHE STRING
    "The product's web page, named in the AppStream data and the package")

# Installing and packaging take the program as built; they do not first build every test and
# benchmark (the player's own build, scripts/run, makes only the program and its files).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# As a target, so that `--strip` and the package leave the debugging data behind.
install(TARGETS velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS velmora_ffmpeg LIBRARY DESTINATION ${VELMORA_MODULE_DIR})
install(FILES ${VELMORA_BIN_DIR}/empty.db ${VELMORA_BIN_DIR}/license.txt
        DESTINATION ${VELMORA_SHARED_DATA_DIR})

set(desktop_dir ${PROJECT_SOURCE_DIR}/resources/desktop)
install(FILES ${desktop_dir}/${VELMORA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${desktop_dir}/${VELMORA_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/share/${VELMORA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/share/${VELMORA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(images ${PROJECT_SOURCE_DIR}/resources/images)
foreach(size 16 32 48 64 128 256)
    install(FILES ${images}/velmora-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${VELMORA_APP_ID}.png)
endforeach()
install(FILES ${images}/velmora.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${VELMORA_APP_ID}.svg)

# The Debian package: the same install under /usr. The libraries' packages come from
# dpkg-shlibdeps; what the program loads at run time without linking it is listed by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "${VELMORA_COMPANY_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${VELMORA_PRODUCT_NAME}: plays a music folder from the notification area")
# One string: two would make a list, joined with ';' in the package's control file.
set(CPACK_PACKAGE_DESCRIPTION
    "A tray-resident music player: it plays every audio file below a folder, shuffled \
without repeats or in list order, and resumes where it stopped.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELMORA_COMPANY_NAME}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELMORA_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    # The default MIDI sound font, the speech voices' data, the media stack of the "MPlayer"
    # engine (its plug-ins are loaded, not linked).
    "timgm6mb-soundfont, espeak-ng-data, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-libav")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse, fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
include(CPack)
