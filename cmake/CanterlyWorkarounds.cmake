# The workarounds in the sources: every one is marked by a comment
#   // Workaround (VERSIONS): what and why. Re-check when ... changes.
# naming the versions of Qt and of the desktop programs it was found with, and every one is
# listed in the section "Workarounds" of CONTRIBUTING.md.

# canterly_workaround_marks(<out> <source dir>): "file:line: (VERSIONS): ..." for every mark in
# the program's sources (the rooms rules, layout, desktop, accessibility, windows), its first line.
function(canterly_workaround_marks out source_dir)
    set(marks "")
    foreach(folder rules layout desktop accessibility windows)
        file(GLOB files RELATIVE "${source_dir}" "${source_dir}/${folder}/*.h"
             "${source_dir}/${folder}/*.cpp")
        list(SORT files)
        foreach(file IN LISTS files)
            file(STRINGS "${source_dir}/${file}" lines)
            set(number 0)
            foreach(line IN LISTS lines)
                math(EXPR number "${number} + 1")
                if(line MATCHES "// Workaround (\\([^)]*\\).*)$")
                    string(REPLACE ";" "," text "${CMAKE_MATCH_1}")
                    list(APPEND marks "${file}:${number}: ${text}")
                endif()
            endforeach()
        endforeach()
    endforeach()
    set(${out} "${marks}" PARENT_SCOPE)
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
                   "re-check each (CONTRIBUTING.md, Workarounds):${canterly_qt_marks}")
endif()
