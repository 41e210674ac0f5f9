# The workarounds in the sources: every one is marked by a comment
#   // Workaround (VERSIONS): what and why. Re-check when ... changes.
# (in a module of the build, "# Workaround (VERSIONS): ...") naming the versions of Qt and of the
# desktop programs it was found with, and every one is listed in the README's section
# "Workarounds".

# canterly_marks_in(<out> <source dir> <pattern> <file>...): "file:line: TEXT" for every line of
# the files that matches the pattern, TEXT its first group.
function(canterly_marks_in out source_dir pattern)
    set(marks "")
    foreach(file IN LISTS ARGN)
        file(STRINGS "${source_dir}/${file}" lines)
        set(number 0)
        foreach(line IN LISTS lines)
            math(EXPR number "${number} + 1")
            if(line MATCHES "${pattern}")
                string(REPLACE ";" "," text "${CMAKE_MATCH_1}")
                list(APPEND marks "${file}:${number}: ${text}")
            endif()
        endforeach()
    endforeach()
    set(${out} "${marks}" PARENT_SCOPE)
endfunction()

# canterly_workaround_marks(<out> <source dir>): "file:line: (VERSIONS): ..." for every mark in
# the program's sources (the folders rules, layout, desktop and game), its first line, and for
# every "# Workaround (VERSIONS): ..." of the build's modules in cmake/.
function(canterly_workaround_marks out source_dir)
    set(sources "")
    foreach(folder rules layout desktop game)
        file(GLOB files RELATIVE "${source_dir}" "${source_dir}/${folder}/*.h"
             "${source_dir}/${folder}/*.cpp")
        list(SORT files)
        list(APPEND sources ${files})
    endforeach()
    file(GLOB modules RELATIVE "${source_dir}" "${source_dir}/cmake/*.cmake")
    list(SORT modules)
    canterly_marks_in(in_code "${source_dir}" "// Workaround (\\([^)]*\\).*)$" ${sources})
    canterly_marks_in(in_build "${source_dir}" "^ *# Workaround (\\([^)]*\\).*)$" ${modules})
    set(${out} ${in_code} ${in_build} PARENT_SCOPE)
endfunction()

# At configure time: a Qt newer than the one the workarounds were found with may have mended
# what they work around. Said, not failed: the program works either way.
if(DEFINED Qt6_VERSION AND Qt6_VERSION VERSION_GREATER 6.4.2)
    canterly_workaround_marks(canterly_marks "${PROJECT_SOURCE_DIR}")
    set(canterly_qt_marks "")
    foreach(mark IN LISTS canterly_marks)
        if(mark MATCHES "Qt 6\\.4\\.2")
            string(APPEND canterly_qt_marks "\n  ${mark}")
        endif()
    endforeach()
    message(NOTICE "Qt ${Qt6_VERSION} is newer than 6.4.2, which these workarounds were found on; "
                   "re-check each (README, Workarounds):${canterly_qt_marks}")
endif()
