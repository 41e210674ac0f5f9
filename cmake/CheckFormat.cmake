# cmake -DCLANG_FORMAT=... -DGIT=... -DSOURCE_DIR=... -P CheckFormat.cmake
# Fails, naming the files and lines, when clang-format would change any C++ or C file of the
# source tree. The files are those git knows (committed or added); outside a git checkout, those
# under the source folders. Fails as well without clang-format: every release runs this check.
if(NOT CLANG_FORMAT)
    message(FATAL_ERROR "needs clang-format (Debian package clang-format; ./dev.sh test installs it)")
endif()
execute_process(COMMAND "${CLANG_FORMAT}" --version OUTPUT_VARIABLE version
    OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX MATCH "version [0-9.]+" version "${version}")

set(patterns "*.cpp" "*.h" "*.c")
set(files)
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
    execute_process(COMMAND "${GIT}" ls-files --cached -- ${patterns}
        WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE listed RESULT_VARIABLE status)
    if(status EQUAL 0)
        string(REPLACE "\n" ";" files "${listed}")
    endif()
endif()
if(NOT files)
    foreach(folder rules layout desktop accessibility windows tests fuzz bench resources)
        foreach(pattern IN LISTS patterns)
            file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/${pattern}")
            list(APPEND files ${found})
        endforeach()
    endforeach()
    file(GLOB top RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h")
    list(APPEND files ${top})
endif()
list(FILTER files EXCLUDE REGEX "^$")
list(REMOVE_DUPLICATES files)
list(LENGTH files count)
if(count EQUAL 0)
    message(FATAL_ERROR "found no C++ files under ${SOURCE_DIR}")
endif()

execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${files}
    WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE status ERROR_VARIABLE complaints)
if(NOT status EQUAL 0)
    message("${complaints}")
    message(FATAL_ERROR "clang-format (${version}) would change the files above; run\n"
        "  ${CLANG_FORMAT} -i FILE...\non them (the settings are in .clang-format). Versions 14 "
        "and 19 write these files alike; others may break some lines differently.")
endif()
message("${count} files as clang-format (${version}) writes them")
