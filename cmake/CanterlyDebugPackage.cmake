# Run by cpack after it has made the packages (CPACK_POST_BUILD_SCRIPTS): makes the debug package
# that cpack's DEB generator splits off into one that Debian's tools accept. cpack lists its files
# in md5sums under their absolute staging path, which names the build folder, and gives it no
# documentation folder; so it is taken apart and built again with dpkg-deb, with md5sums for its
# files, "Source" naming the program's package and usr/share/doc/<name>-dbgsym a link to the
# program's, as Debian's own -dbgsym packages have it. dpkg-deb takes every time from
# SOURCE_DATE_EPOCH, which CanterlyCPackOptions.cmake has set.

find_program(CANTERLY_DPKG_DEB dpkg-deb REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "/([^/_]+)-dbgsym_[^/]*\\.ddeb$")
        continue()
    endif()
    set(program_package "${CMAKE_MATCH_1}")
    set(root "${CPACK_TOPLEVEL_DIRECTORY}/dbgsym-rebuilt")
    file(REMOVE_RECURSE "${root}")
    execute_process(COMMAND "${CANTERLY_DPKG_DEB}" --raw-extract "${package}" "${root}"
        COMMAND_ERROR_IS_FATAL ANY)

    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${root}" "${root}/usr/*")
    list(SORT files)
    set(md5sums "")
    foreach(file IN LISTS files)
        file(MD5 "${root}/${file}" md5)
        string(APPEND md5sums "${md5}  ${file}\n")
        file(CHMOD "${root}/${file}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endforeach()
    file(WRITE "${root}/DEBIAN/md5sums" "${md5sums}")

    file(READ "${root}/DEBIAN/control" control)
    string(REGEX REPLACE "\nPackage: ([^\n]*)\n" "\nPackage: \\1\nSource: ${program_package}\n"
        control "${control}")
    string(REGEX REPLACE "\n+$" "\n" control "${control}")
    file(WRITE "${root}/DEBIAN/control" "${control}")

    file(MAKE_DIRECTORY "${root}/usr/share/doc")
    file(CREATE_LINK "${program_package}" "${root}/usr/share/doc/${program_package}-dbgsym" SYMBOLIC)

    file(GLOB_RECURSE folders LIST_DIRECTORIES true "${root}/*")
    foreach(folder IN ITEMS "${root}" "${root}/DEBIAN" LISTS folders)
        if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
            file(CHMOD "${folder}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        endif()
    endforeach()
    file(CHMOD "${root}/DEBIAN/control" "${root}/DEBIAN/md5sums"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

    execute_process(COMMAND "${CANTERLY_DPKG_DEB}" --root-owner-group -Zxz --build "${root}" "${package}"
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${root}")
endforeach()
