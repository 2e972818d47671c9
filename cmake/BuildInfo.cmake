# cmake -DSOURCE_DIR=... -DOUTPUT=.../BuildInfo.h -DVERSION=1.0.0 -P BuildInfo.cmake
# Writes the build information header, touching it only when its text changes, so every
# build sees the current commit without recompiling anything when it did not change.
include(${CMAKE_CURRENT_LIST_DIR}/SourceDate.cmake)
brackle_source_date_epoch(_epoch "${SOURCE_DIR}")
brackle_source_commit(_commit "${SOURCE_DIR}")
# string(TIMESTAMP) reads the time from SOURCE_DATE_EPOCH when that is set.
set(ENV{SOURCE_DATE_EPOCH} "${_epoch}")
string(TIMESTAMP _month "%m" UTC)
string(TIMESTAMP _day "%d" UTC)
string(TIMESTAMP _year "%Y" UTC)
string(TIMESTAMP _time "%H:%M:%S" UTC)
set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
math(EXPR _index "${_month} - 1")
list(GET _months ${_index} _month_name)
# The layout of the compiler's __DATE__: "Dec  1 2026".
string(REGEX REPLACE "^0" " " _day "${_day}")
file(CONFIGURE OUTPUT "${OUTPUT}.tmp" CONTENT [[#pragma once
// Generated at build time from the checkout; identical for every build of one commit.
#define BRACKLE_VERSION_TEXT "@VERSION@"
#define BRACKLE_SOURCE_DATE "@_month_name@ @_day@ @_year@"
#define BRACKLE_SOURCE_TIME "@_time@"
#define BRACKLE_SOURCE_COMMIT "@_commit@"
]] @ONLY)
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
