# Installation and packaging.
#
# `cmake --install` puts the program and, on Linux and the BSDs, its desktop entry, its AppStream
# metadata, its icons and its licence into the usual GNU places under CMAKE_INSTALL_PREFIX.
# `cpack` makes a package from the same rules: a Debian package on Linux (`cpack -G DEB`, which
# needs dpkg-shlibdeps from dpkg-dev), a ZIP file on Windows and a disk image on macOS.
#
# Everything the program needs is installed as the component "canterly"; the packages hold that
# component only, so an install rule added elsewhere for a tool of our own stays out of them.

include(GNUInstallDirs)

set(CANTERLY_APP_ID "org.example.Canterly")

install(TARGETS canterly
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT canterly
    BUNDLE DESTINATION . COMPONENT canterly)

if(WIN32 OR APPLE)
    # Qt's libraries and plugins beside canterly.exe, or inside canterly.app.
    qt_generate_deploy_app_script(TARGET canterly
        OUTPUT_SCRIPT canterly_deploy_script
        NO_UNSUPPORTED_PLATFORM_ERROR)
    install(SCRIPT "${canterly_deploy_script}" COMPONENT canterly)
endif()

if(UNIX AND NOT APPLE)
    install(FILES "${PROJECT_SOURCE_DIR}/resources/${CANTERLY_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT canterly)
    install(FILES "${PROJECT_SOURCE_DIR}/resources/${CANTERLY_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT canterly)
    foreach(size 16 32 48 64 256)
        install(FILES "${PROJECT_SOURCE_DIR}/resources/icons/${size}.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
            RENAME "${CANTERLY_APP_ID}.png"
            COMPONENT canterly)
    endforeach()
    install(FILES "${PROJECT_SOURCE_DIR}/resources/icon.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME "${CANTERLY_APP_ID}.svg"
        COMPONENT canterly)
    # Debian looks for a package's licence in /usr/share/doc/<package>/copyright.
    install(FILES "${PROJECT_SOURCE_DIR}/LICENSE"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}"
        RENAME copyright
        COMPONENT canterly)
endif()

# --- CPack ---

set(CPACK_PACKAGE_NAME "canterly")
set(CPACK_PACKAGE_VENDOR "The Canterly developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# One paragraph in lines of less than 80 characters, as Debian's package descriptions are.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Canterly is a small single-player betting game. Before each race the game"
    "draws odds for each of two horses; you stake some of your points on the"
    "horse you expect to win and watch the race. A lost bet costs the stake, a"
    "won bet pays it at the odds.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
set(CPACK_PACKAGE_CONTACT "The Canterly developers <maintainers@canterly.example.org>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Canterly")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
# This build tree, the component "canterly" only, installed at the package's root.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};canterly;/")

if(WIN32)
    set(CPACK_GENERATOR "ZIP")
elseif(APPLE)
    set(CPACK_GENERATOR "DragNDrop")
else()
    set(CPACK_GENERATOR "DEB")
endif()

set(CPACK_DEBIAN_PACKAGE_NAME "canterly")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # canterly_1.00_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Canterly developers <maintainers@canterly.example.org>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
# The libraries the program links to, as dpkg-shlibdeps finds them in the binary, and Qt's
# platform plugins, which Qt loads at run time and so no link shows.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
