# Writes the version header from the checkout's history, only when it changed
# so that nothing rebuilds for nothing. A tag "vMAJOR.MINOR.PATCH" gives that
# version (with "-N-gHASH" for commits after it); without one the version is
# "0.0.0-N-gHASH", N counting every commit.
#   cmake -DSOURCE_DIR=<checkout> -DOUT=<header> -P version.cmake
execute_process(COMMAND git describe --tags --match "v[0-9]*" --abbrev=7
    WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE described ERROR_QUIET
    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE tagged)
if(tagged EQUAL 0)
    string(REGEX REPLACE "^v" "" text "${described}")
else()
    execute_process(COMMAND git rev-list --count HEAD WORKING_DIRECTORY ${SOURCE_DIR}
        OUTPUT_VARIABLE count ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND git rev-parse --short=7 HEAD WORKING_DIRECTORY ${SOURCE_DIR}
        OUTPUT_VARIABLE hash ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(count AND hash)
        set(text "0.0.0-${count}-g${hash}")
    else()
        set(text "0.0.0-unknown")  # not a git checkout
    endif()
endif()

# The numeric form Windows shows: MAJOR.MINOR.PATCH.COMMITS-SINCE.
set(numbers "0,0,0,0")
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)(-([0-9]+))?" matched "${text}")
if(matched)
    set(since "${CMAKE_MATCH_5}")
    if(NOT since)
        set(since 0)
    endif()
    set(numbers "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},${since}")
endif()

set(content "// Written by cmake/version.cmake at build time.
#pragma once
#define ZYN_VERSION_TEXT \"${text}\"
#define ZYN_VERSION_NUMBERS ${numbers}
")
if(EXISTS "${OUT}")
    file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL content)
    file(WRITE "${OUT}" "${content}")
endif()
