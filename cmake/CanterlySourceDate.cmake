# CANTERLY_SOURCE_DATE_EPOCH: the one time that the build and its packages store wherever a tool
# would store the time of a file or of the build. It is SOURCE_DATE_EPOCH when that is given to
# the configure step, and otherwise the date of the newest entry of resources/changelog, as
# Debian's tooling takes it (`dpkg-parsechangelog -STimestamp`): a clone, a later clone and a
# source tarball without its history all have that entry, whatever their files' times are.
#
# Every custom command of the build (Qt's rcc, which would store each resource file's time, among
# them) runs with SOURCE_DATE_EPOCH and QT_RCC_SOURCE_DATE_OVERRIDE set to it; cpack takes it from
# CanterlyCPackOptions.cmake.

set(changelog "${PROJECT_SOURCE_DIR}/resources/changelog")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${changelog}")

# The trailer line of the newest entry: " -- Name <address>  Tue, 22 Dec 2026 12:00:00 +0000".
file(STRINGS "${changelog}" newest_trailer REGEX "^ -- " LIMIT_COUNT 1)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
if(NOT newest_trailer MATCHES
        "  [A-Z][a-z][a-z], +([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "The newest entry of resources/changelog has no date of the form "
        "'Tue, 22 Dec 2026 12:00:00 +0000' at the end of its trailer line: '${newest_trailer}'")
endif()
list(FIND months "${CMAKE_MATCH_2}" month_index)
if(month_index EQUAL -1)
    message(FATAL_ERROR "resources/changelog: '${CMAKE_MATCH_2}' is not a month's name")
endif()
# Days since 1970-01-01 from the civil date, counting years from March so that the leap day is
# the last day of its year.
math(EXPR month "${month_index} + 1")
math(EXPR month_from_march "(${month} + 9) % 12")
math(EXPR year "${CMAKE_MATCH_3} - ${month_from_march} / 10")
math(EXPR days "365 * ${year} + ${year} / 4 - ${year} / 100 + ${year} / 400
    + (153 * ${month_from_march} + 2) / 5 + ${CMAKE_MATCH_1} - 1 - 719468")
math(EXPR CANTERLY_CHANGELOG_EPOCH "86400 * ${days} + 3600 * ${CMAKE_MATCH_4} + 60 * ${CMAKE_MATCH_5}
    + ${CMAKE_MATCH_6} - (${CMAKE_MATCH_7}1) * (3600 * ${CMAKE_MATCH_8} + 60 * ${CMAKE_MATCH_9})")
# Its day as the AppStream metadata writes release dates, for the check that the two agree.
if(month LESS 10)
    set(month "0${month}")
endif()
set(day "${CMAKE_MATCH_1}")
if(day LESS 10)
    set(day "0${day}")
endif()
set(CANTERLY_CHANGELOG_DATE "${CMAKE_MATCH_3}-${month}-${day}")

if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
        message(FATAL_ERROR "SOURCE_DATE_EPOCH is '$ENV{SOURCE_DATE_EPOCH}': it must be a number of "
            "seconds since 1970-01-01 00:00 UTC")
    endif()
    set(CANTERLY_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
    message(STATUS "Times stored by the build: ${CANTERLY_SOURCE_DATE_EPOCH} (SOURCE_DATE_EPOCH)")
else()
    set(CANTERLY_SOURCE_DATE_EPOCH "${CANTERLY_CHANGELOG_EPOCH}")
    message(STATUS "Times stored by the build: ${CANTERLY_SOURCE_DATE_EPOCH} (the changelog's newest entry)")
endif()

# RULE_LAUNCH_CUSTOM puts this before every custom command that the Makefile and Ninja generators
# write; a changed time changes the commands, so Ninja runs them again.
set_property(GLOBAL PROPERTY RULE_LAUNCH_CUSTOM
    "\"${CMAKE_COMMAND}\" -E env SOURCE_DATE_EPOCH=${CANTERLY_SOURCE_DATE_EPOCH} QT_RCC_SOURCE_DATE_OVERRIDE=${CANTERLY_SOURCE_DATE_EPOCH}")
