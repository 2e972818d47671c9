# cmake -DSOURCE_DIR=... -DBUILD_DIR=... -P MakePackages.cmake: runs cpack with
# SOURCE_DATE_EPOCH set to the source date, for reproducible packages.
include(${CMAKE_CURRENT_LIST_DIR}/SourceDate.cmake)
brackle_source_date_epoch(_epoch "${SOURCE_DIR}")
set(ENV{SOURCE_DATE_EPOCH} "${_epoch}")
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} --config CPackConfig.cmake
  WORKING_DIRECTORY "${BUILD_DIR}" COMMAND_ERROR_IS_FATAL ANY)
