# The workarounds in the sources: every one is marked by a comment
#   // Workaround (VERSIONS; REPORT): what and why. Re-check when ... changes.
# naming the versions of Qt and of the desktop programs it was found with, and the upstream
# report of the fault (QTBUG-NNNNN, an issue's address) or "not reported"; every one is listed
# in the section "Workarounds" of CONTRIBUTING.md by the file and the function or class that holds
# it. In a module of the build, cmake/*.cmake, the mark is "# Workaround (VERSIONS; REPORT): ..."
# above the function that holds it.

# canterly_workaround_sources(<out> <source dir>): the program's C++ files, relative to the
# source dir: every folder's but the tests', benchmarks', fuzz targets' and builds', and the
# build's modules.
function(canterly_workaround_sources out source_dir)
    file(GLOB_RECURSE files RELATIVE "${source_dir}" "${source_dir}/*.h" "${source_dir}/*.cpp")
    file(GLOB modules RELATIVE "${source_dir}" "${source_dir}/cmake/*.cmake")
    list(APPEND files ${modules})
    list(FILTER files EXCLUDE REGEX "^(build[^/]*|tests|bench|fuzz|\\.[^/]*)/")
    list(SORT files)
    set(${out} "${files}" PARENT_SCOPE)
endfunction()

# The name that a line of code declares or defines: a class's, or the function's or variable's
# before its parameters, subscript or initializer ("SpokenState::announce"); empty if none.
function(_canterly_declared_name out line)
    set(name "")
    if(line MATCHES "^[ \t]*(function|macro)[ \t]*\\([ \t]*([A-Za-z_][A-Za-z0-9_]*)")
        set(name "${CMAKE_MATCH_2}")
    elseif(line MATCHES "^[ \t]*(template[ \t]*<[^>]*>[ \t]*)?(class|struct)[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
        set(name "${CMAKE_MATCH_3}")
    elseif(line MATCHES "([A-Za-z_~][A-Za-z0-9_:~]*)[ \t]*[(={,]")
        set(name "${CMAKE_MATCH_1}")
    endif()
    set(${out} "${name}" PARENT_SCOPE)
endfunction()

# canterly_workaround_marks(<out> <source dir>): one entry "file|line|holder|report|text" for
# every mark, where holder is what holds it: the function or class declared right below a mark
# outside any body, the member below it as Class::member in a class body, or the function whose
# body it is in. holder is empty when it cannot be told, report when the mark names none.
function(canterly_workaround_marks out source_dir)
    canterly_workaround_sources(files "${source_dir}")
    set(marks "")
    foreach(file IN LISTS files)
        set(comment "//")
        if(file MATCHES "\\.cmake$")
            set(comment "#")
        endif()
        # One list item a line: what would split or join items is replaced first.
        file(READ "${source_dir}/${file}" content)
        string(REPLACE ";" "," content "${content}")
        string(REPLACE "\\" "/" content "${content}")
        string(REPLACE "[" "(" content "${content}")
        string(REPLACE "]" ")" content "${content}")
        string(REPLACE "\n" ";" lines "${content}")
        list(LENGTH lines count)
        set(index 0)
        # The last line at the left margin that opens a scope: a function's head or a class's.
        set(scope "")
        while(index LESS count)
            list(GET lines ${index} line)
            if(line MATCHES "^[A-Za-z_]" AND NOT line MATCHES "^(namespace|using|extern|public|private|protected)")
                set(scope "${line}")
            elseif(line MATCHES "^}")
                set(scope "")
            endif()
            if(line MATCHES "^([ \t]*)${comment} Workaround \\(([^)]*)\\)(.*)$")
                set(indent "${CMAKE_MATCH_1}")
                set(versions "${CMAKE_MATCH_2}")
                set(text "(${versions})${CMAKE_MATCH_3}")
                set(report "")
                if(versions MATCHES ",[ \t]*(QTBUG-[0-9]+|https?://[^ ,]+|not reported)$")
                    string(STRIP "${CMAKE_MATCH_1}" report)
                endif()
                # The first line of code below the comment.
                set(below "")
                math(EXPR next "${index} + 1")
                while(next LESS count)
                    list(GET lines ${next} candidate)
                    if(NOT candidate MATCHES "^[ \t]*(${comment}.*)?$")
                        set(below "${candidate}")
                        break()
                    endif()
                    math(EXPR next "${next} + 1")
                endwhile()
                set(holder "")
                if(indent STREQUAL "")
                    _canterly_declared_name(holder "${below}")
                elseif(scope MATCHES "^(template[ \t]*<[^>]*>[ \t]*)?(class|struct)[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
                    set(class "${CMAKE_MATCH_3}")
                    _canterly_declared_name(member "${below}")
                    if(member)
                        set(holder "${class}::${member}")
                    endif()
                elseif(scope)
                    _canterly_declared_name(holder "${scope}")
                endif()
                math(EXPR number "${index} + 1")
                string(REPLACE "|" "/" text "${text}")
                list(APPEND marks "${file}|${number}|${holder}|${report}|${text}")
            endif()
            math(EXPR index "${index} + 1")
        endwhile()
    endforeach()
    set(${out} "${marks}" PARENT_SCOPE)
endfunction()

# At configure time: a Qt newer than the newest one the workarounds were measured on may have
# mended what they work around. Said, not failed: the program works either way.
set(CANTERLY_WORKAROUNDS_MEASURED_QT 6.11.2)
if(DEFINED Qt6_VERSION AND Qt6_VERSION VERSION_GREATER CANTERLY_WORKAROUNDS_MEASURED_QT)
    canterly_workaround_marks(canterly_marks "${PROJECT_SOURCE_DIR}")
    set(canterly_qt_marks "")
    foreach(mark IN LISTS canterly_marks)
        string(REPLACE "|" ";" fields "${mark}")
        list(GET fields 4 text)
        if(text MATCHES "Qt 6\\.")
            list(GET fields 0 file)
            list(GET fields 2 holder)
            string(APPEND canterly_qt_marks "\n  ${file}:${holder}")
        endif()
    endforeach()
    message(NOTICE "Qt ${Qt6_VERSION} is newer than ${CANTERLY_WORKAROUNDS_MEASURED_QT}, the newest "
                   "these workarounds were measured on; re-check each (CONTRIBUTING.md, Workarounds):"
                   "${canterly_qt_marks}")
endif()
