# Run by cpack for each generator after staging the installed files, before packing them.
# The user archive (TGZ) is laid out flat for unpacking anywhere: the bundles, brackle-render,
# the documents and install.sh at its top. The Debian package gets the copyright file and
# Debian changelog its policy asks for. Binaries are stripped, and every staged file gets
# the source date.
include(${CPACK_BRACKLE_SOURCE_DIR}/cmake/SourceDate.cmake)
set(_stage "${CPACK_TEMPORARY_DIRECTORY}")
brackle_source_date_epoch(_epoch "${CPACK_BRACKLE_SOURCE_DIR}")

if(CPACK_GENERATOR STREQUAL "DEB")
  set(_doc "${_stage}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/brackle")
  file(COPY "${CPACK_BRACKLE_SOURCE_DIR}/tools/release/copyright" DESTINATION "${_doc}")
  # One entry per release, pointing at the project's own change log.
  set(ENV{SOURCE_DATE_EPOCH} "${_epoch}")
  string(TIMESTAMP _date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  file(WRITE "${_doc}/changelog" "brackle (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Release ${CPACK_PACKAGE_VERSION}; the changes are listed in CHANGELOG.md.

 -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${_date}
")
  execute_process(COMMAND gzip -9nf "${_doc}/changelog" COMMAND_ERROR_IS_FATAL ANY)
endif()

if(CPACK_GENERATOR STREQUAL "TGZ")
  file(GLOB _bundles LIST_DIRECTORIES true "${_stage}/lib/vst3/*" "${_stage}/lib/lv2/*")
  foreach(_bundle ${_bundles})
    get_filename_component(_name "${_bundle}" NAME)
    file(RENAME "${_bundle}" "${_stage}/${_name}")
  endforeach()
  file(GLOB _programs "${_stage}/bin/*")
  file(GLOB _documents "${_stage}/share/doc/brackle/*")
  foreach(_file ${_programs} ${_documents})
    get_filename_component(_name "${_file}" NAME)
    file(RENAME "${_file}" "${_stage}/${_name}")
  endforeach()
  # The manual page stays with the system package.
  file(REMOVE_RECURSE "${_stage}/lib" "${_stage}/bin" "${_stage}/share")
  file(COPY "${CPACK_BRACKLE_SOURCE_DIR}/tools/release/install.sh" DESTINATION "${_stage}"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
      WORLD_READ WORLD_EXECUTE)
endif()

# Every ELF file is stripped, whichever install rule put it there (lintian refuses unstripped
# binaries in a package); the build ID note stays.
file(GLOB_RECURSE _files LIST_DIRECTORIES false "${_stage}/*")
foreach(_file ${_files})
  if(NOT IS_SYMLINK "${_file}")
    file(READ "${_file}" _magic LIMIT 4 HEX)
    if(_magic STREQUAL "7f454c46")
      execute_process(COMMAND strip --strip-unneeded --remove-section=.comment "${_file}"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endif()
endforeach()

execute_process(COMMAND find "${_stage}" -exec touch -h -d "@${_epoch}" {} +
  COMMAND_ERROR_IS_FATAL ANY)
