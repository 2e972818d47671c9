# Run by cpack after it made the packages. CPack's archive writer stores the files in the
# order the file system lists them, so the user archive is packed again with GNU tar in
# name order, with numeric root ownership and the source date, and compressed without a
# time stamp: two builds of one commit give the same bytes.
if(NOT CPACK_GENERATOR STREQUAL "TGZ")
  return()
endif()
include(${CPACK_BRACKLE_SOURCE_DIR}/cmake/SourceDate.cmake)
brackle_source_date_epoch(_epoch "${CPACK_BRACKLE_SOURCE_DIR}")
get_filename_component(_parent "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
get_filename_component(_top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
foreach(_package ${CPACK_PACKAGE_FILES})
  execute_process(
    COMMAND tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
      --mtime=@${_epoch} -C "${_parent}" -cf - "${_top}"
    COMMAND gzip -9n
    OUTPUT_FILE "${_package}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
