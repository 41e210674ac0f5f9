# Installation and packaging.
#
# `cmake --install` puts the program and, on Linux and the BSDs, its desktop entry, its AppStream
# metadata, its manual page, its icons, its changelog and its licence into the usual GNU places
# under CMAKE_INSTALL_PREFIX. `cpack` makes a package from the same rules: a Debian package on
# Linux (`cpack -G DEB`, which needs dpkg-shlibdeps from dpkg-dev), a ZIP file on Windows and a
# disk image on macOS.
#
# The components: "canterly" is everything but the program itself; "program" is the program in
# bin/, which a plain `cmake --install` installs; "debian_program" is the program in games/, as
# Debian's policy has it for games, which only the Debian package takes.

include(GNUInstallDirs)

# Where the maintainers are written to, for the package and for software centres.
set(CANTERLY_CONTACT_EMAIL "maintainers@canterly.example.org")

# --- the files made from templates in resources/ ---

# The release histories name each version by hand. The newest entry of each must be this version,
# so that a new version cannot be built without its release notes.
file(STRINGS "${PROJECT_SOURCE_DIR}/resources/canterly.metainfo.xml.in" newest_release
    REGEX "<release version=" LIMIT_COUNT 1)
if(NOT newest_release MATCHES "version=\"([^\"]*)\" date=\"([0-9-]*)\"")
    message(FATAL_ERROR "resources/canterly.metainfo.xml.in names no release")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "The newest release in resources/canterly.metainfo.xml.in is "
        "${CMAKE_MATCH_1}, not ${PROJECT_VERSION}, the version of project()")
endif()
set(CANTERLY_RELEASE_DATE "${CMAKE_MATCH_2}")
# The changelog's newest entry is the same release: its date is the build's time
# (CanterlySourceDate.cmake), and the manual page and the metadata show this one.
if(NOT CANTERLY_RELEASE_DATE STREQUAL CANTERLY_CHANGELOG_DATE)
    message(FATAL_ERROR "The newest release in resources/canterly.metainfo.xml.in is dated "
        "${CANTERLY_RELEASE_DATE}, the newest entry of resources/changelog ${CANTERLY_CHANGELOG_DATE}")
endif()
file(STRINGS "${PROJECT_SOURCE_DIR}/resources/changelog" newest_change LIMIT_COUNT 1)
if(NOT newest_change MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "The newest entry of resources/changelog is not for ${PROJECT_VERSION}, "
        "the version of project(): '${newest_change}'")
endif()

# The screenshot's size for the metainfo, from its PNG header (width and height, big-endian, at
# bytes 16 to 23).
set(CANTERLY_SCREENSHOT "${PROJECT_SOURCE_DIR}/resources/screenshot-race.png")
file(READ "${CANTERLY_SCREENSHOT}" png_size OFFSET 16 LIMIT 8 HEX)
string(SUBSTRING "${png_size}" 0 8 width_hex)
string(SUBSTRING "${png_size}" 8 8 height_hex)
math(EXPR CANTERLY_SCREENSHOT_WIDTH "0x${width_hex}")
math(EXPR CANTERLY_SCREENSHOT_HEIGHT "0x${height_hex}")

# Who makes the game, in the form of the AppStream that reads the metainfo where it is built:
# AppStream 1.0 wants <developer id="..."><name> and calls <developer_name> deprecated, 0.16
# (Debian 12) knows <developer_name> alone and calls <developer> an unknown tag. Without
# appstreamcli here, the form of 1.0.
find_program(CANTERLY_APPSTREAMCLI appstreamcli)
if(CANTERLY_APPSTREAMCLI AND NOT DEFINED CACHE{CANTERLY_APPSTREAM_VERSION})
    # In English whatever the builder's locale: the line is translated.
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C LANGUAGE=
        "${CANTERLY_APPSTREAMCLI}" --version OUTPUT_VARIABLE appstream_said ERROR_QUIET)
    if(appstream_said MATCHES "([0-9]+\\.[0-9]+(\\.[0-9]+)*)")
        set(CANTERLY_APPSTREAM_VERSION "${CMAKE_MATCH_1}" CACHE STRING
            "The AppStream version whose form of the metainfo to write")
    endif()
endif()
set(CANTERLY_DEVELOPER "The Canterly developers")
string(REGEX REPLACE "\\.[^.]+$" "" CANTERLY_DEVELOPER_ID "${CANTERLY_APP_ID}")
if(CANTERLY_APPSTREAM_VERSION AND CANTERLY_APPSTREAM_VERSION VERSION_LESS 1.0)
    set(CANTERLY_METAINFO_DEVELOPER "<developer_name>${CANTERLY_DEVELOPER}</developer_name>")
else()
    string(CONCAT CANTERLY_METAINFO_DEVELOPER "<developer id=\"${CANTERLY_DEVELOPER_ID}\">\n"
        "    <name>${CANTERLY_DEVELOPER}</name>\n  </developer>")
endif()

set(CANTERLY_DESKTOP_FILE "${PROJECT_BINARY_DIR}/resources/${CANTERLY_APP_ID}.desktop")
set(CANTERLY_METAINFO_FILE "${PROJECT_BINARY_DIR}/resources/${CANTERLY_APP_ID}.metainfo.xml")
set(CANTERLY_MANUAL_PAGE "${PROJECT_BINARY_DIR}/resources/${PROJECT_NAME}.6")
set(CANTERLY_MANUAL_PAGE_GZ "${CANTERLY_MANUAL_PAGE}.gz")
set(CANTERLY_CHANGELOG_GZ "${PROJECT_BINARY_DIR}/resources/changelog.gz")
configure_file("${PROJECT_SOURCE_DIR}/resources/canterly.desktop.in" "${CANTERLY_DESKTOP_FILE}" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/resources/canterly.metainfo.xml.in" "${CANTERLY_METAINFO_FILE}"
    @ONLY)
# The manual page's keys are the key table of README.md, so that the two cannot tell different keys:
# a row "| Key | What it does |" becomes ".TP", ".B Key" and its text.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/README.md")
file(READ "${PROJECT_SOURCE_DIR}/README.md" readme)
string(REGEX MATCH "\n\\| Key \\| What it does \\|\n\\|[-|]+\\|\n(\\|[^\n]*\\|\n)+" key_table "${readme}")
if(NOT key_table)
    message(FATAL_ERROR "README.md has no key table (| Key | What it does |) for the manual page")
endif()
string(REPLACE ";" "<semicolon>" key_table "${key_table}")
string(REPLACE "\n" ";" key_rows "${key_table}")
list(FILTER key_rows INCLUDE REGEX "^\\| ")
list(REMOVE_AT key_rows 0) # the heading
set(CANTERLY_MANUAL_KEYS "")
foreach(row IN LISTS key_rows)
    if(NOT row MATCHES "^\\| (.+) \\| (.+) \\|$")
        message(FATAL_ERROR "README.md's key table has a row that is not | key | text |: ${row}")
    endif()
    set(key "${CMAKE_MATCH_1}")
    set(text "${CMAKE_MATCH_2}")
    foreach(part key text)
        string(REPLACE "<semicolon>" ";" ${part} "${${part}}")
        string(REPLACE "`" "" ${part} "${${part}}")
        string(REPLACE "\\" "\\e" ${part} "${${part}}")
        string(REGEX REPLACE "^([.'])" "\\\\&\\1" ${part} "${${part}}")
    endforeach()
    string(APPEND CANTERLY_MANUAL_KEYS ".TP\n.B ${key}\n${text}\n")
endforeach()
string(REGEX REPLACE "\n$" "" CANTERLY_MANUAL_KEYS "${CANTERLY_MANUAL_KEYS}")
configure_file("${PROJECT_SOURCE_DIR}/resources/canterly.6.in" "${CANTERLY_MANUAL_PAGE}" @ONLY)

# Debian wants the manual page and the changelog compressed with gzip -9, without the file's
# name and time in the header (-n), so that every build gives the same bytes.
if(UNIX AND NOT APPLE)
    find_program(CANTERLY_GZIP gzip REQUIRED)
    set(inputs "${CANTERLY_MANUAL_PAGE}" "${PROJECT_SOURCE_DIR}/resources/changelog")
    set(outputs "${CANTERLY_MANUAL_PAGE_GZ}" "${CANTERLY_CHANGELOG_GZ}")
    foreach(input output IN ZIP_LISTS inputs outputs)
        add_custom_command(OUTPUT "${output}"
            COMMAND "${CANTERLY_GZIP}" -9 -n -c "${input}" > "${output}"
            DEPENDS "${input}"
            VERBATIM)
    endforeach()
    add_custom_target(compressed_docs ALL DEPENDS ${outputs})
endif()

# --- install rules ---

# The folders that installing creates, whatever the umask of whoever installs or packages.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# qt_standard_project_setup() gives the program the search path $ORIGIN:$ORIGIN/../lib, for Qt
# libraries installed beside it. On Linux and the BSDs they are the system's, and that path would
# have the installed program look in /usr/games and /usr/lib before the system's folders.
if(UNIX AND NOT APPLE)
    set_target_properties(canterly PROPERTIES INSTALL_RPATH "")
endif()

install(TARGETS canterly
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT program
    BUNDLE DESTINATION . COMPONENT program)

# Workaround (KWin 5.27; not reported): the program that a Release build installs in bin/ is
# stripped of the debug information that the build adds for the debug package
# (CanterlyRelease.cmake) and of its symbols, as the packaged program is. KWin reads the whole file
# of every Wayland client that connects, twice, to hash it, before it answers the client's first
# request: 14-16 ms a megabyte, and the debug information is 11 of the program's 12 MB. Re-check
# when KWin changes: the first window under KWin of a Release build's program with its debug
# information (bench/run.py --wayland).
# RelWithDebInfo and Debug, and a distribution's build type None, keep theirs as asked.
function(canterly_install_stripped_program)
    if(UNIX AND NOT APPLE AND CMAKE_OBJCOPY)
        install(CODE "
            if(\"$<CONFIG>\" MATCHES \"^(Release|MinSizeRel)$\")
                execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-all
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:canterly>\"
                    COMMAND_ERROR_IS_FATAL ANY)
            endif()"
            COMPONENT program)
    endif()
endfunction()
canterly_install_stripped_program()

if(WIN32 OR APPLE)
    # Qt's libraries and plugins beside canterly.exe, or inside canterly.app.
    qt_generate_deploy_app_script(TARGET canterly
        OUTPUT_SCRIPT canterly_deploy_script
        NO_UNSUPPORTED_PLATFORM_ERROR)
    install(SCRIPT "${canterly_deploy_script}" COMPONENT program)
endif()

if(UNIX AND NOT APPLE)
    set(debian_program_dir games)
    install(TARGETS canterly
        RUNTIME DESTINATION ${debian_program_dir} COMPONENT debian_program EXCLUDE_FROM_ALL)
    # The package's program without the compiler's notes, as Debian's dh_strip makes it; cpack
    # then moves its symbols into the debug package and strips it.
    install(CODE "
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
            --remove-section=.note \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${debian_program_dir}/${PROJECT_NAME}\"
            COMMAND_ERROR_IS_FATAL ANY)"
        COMPONENT debian_program EXCLUDE_FROM_ALL)

    install(FILES "${CANTERLY_DESKTOP_FILE}"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT canterly)
    install(FILES "${CANTERLY_METAINFO_FILE}"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT canterly)
    install(FILES "${CANTERLY_MANUAL_PAGE_GZ}"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man6" COMPONENT canterly)
    # The theme's folders and the picture each takes: 48, 64 and 128 at twice the pixels too, the
    # sizes that software centres and high-resolution desktops look for.
    set(icon_folders 16x16 32x32 48x48 64x64 128x128 256x256 48x48@2 64x64@2 128x128@2)
    set(icon_pixels  16    32    48    64    128     256     96      128     256)
    foreach(folder pixels IN ZIP_LISTS icon_folders icon_pixels)
        install(FILES "${PROJECT_SOURCE_DIR}/resources/icons/${pixels}.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${folder}/apps"
            RENAME "${CANTERLY_APP_ID}.png"
            COMPONENT canterly)
    endforeach()
    install(FILES "${PROJECT_SOURCE_DIR}/resources/icon.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME "${CANTERLY_APP_ID}.svg"
        COMPONENT canterly)
    # Debian looks for a package's licence in /usr/share/doc/<package>/copyright and, the version
    # having no Debian revision, for its changelog in changelog.gz beside it.
    install(FILES "${PROJECT_SOURCE_DIR}/LICENSE"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}"
        RENAME copyright
        COMPONENT canterly)
    install(FILES "${CANTERLY_CHANGELOG_GZ}"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT canterly)
endif()

# --- CPack ---

set(CPACK_PACKAGE_NAME "${PROJECT_NAME}")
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
set(CPACK_PACKAGE_CONTACT "The Canterly developers <${CANTERLY_CONTACT_EMAIL}>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Canterly")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
set(CANTERLY_CPACK_OPTIONS "${PROJECT_BINARY_DIR}/CanterlyCPackOptions.cmake")
configure_file("${PROJECT_SOURCE_DIR}/cmake/CanterlyCPackOptions.cmake.in"
    "${CANTERLY_CPACK_OPTIONS}" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${CANTERLY_CPACK_OPTIONS}")

if(WIN32)
    set(CPACK_GENERATOR "ZIP")
    set(program_component program)
elseif(APPLE)
    set(CPACK_GENERATOR "DragNDrop")
    set(program_component program)
else()
    set(CPACK_GENERATOR "DEB")
    set(program_component debian_program)
    set(canterly_deb ON)
endif()
# This build tree's components "canterly" and the program, installed at the package's root; an
# install rule added elsewhere for a tool of our own stays out of the package.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};canterly;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};${program_component};/")

set(CPACK_DEBIAN_PACKAGE_NAME "${PROJECT_NAME}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # canterly_1.00_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
# The libraries the program links to, as dpkg-shlibdeps finds them in the binary, and Qt's
# platform plugins, which Qt loads at run time and so no link shows.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The program's symbols go into canterly-dbgsym_<version>_<arch>.ddeb, under
# /usr/lib/debug/.build-id/, where gdb looks for them; cpack strips the program once they are out,
# so it must get it unstripped.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
if(canterly_deb)
    set(CPACK_STRIP_FILES OFF)
    set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/CanterlyDebugPackage.cmake")
endif()

include(CPack)

# `cmake --build <tree> --target deb`: the Debian packages in <tree>/packages, made as
# dpkg-buildpackage makes them, under umask 022, so that the archives' members have the same
# modes whoever makes them.
if(canterly_deb)
    add_custom_target(deb
        COMMAND sh -c "umask 022 && exec \"$0\" -G DEB --config \"$1\" -B \"$2\""
            "${CMAKE_CPACK_COMMAND}" "${PROJECT_BINARY_DIR}/CPackConfig.cmake"
            "${PROJECT_BINARY_DIR}/packages"
        COMMENT "Making the Debian packages in ${PROJECT_BINARY_DIR}/packages"
        VERBATIM)
    add_dependencies(deb canterly compressed_docs)
endif()
