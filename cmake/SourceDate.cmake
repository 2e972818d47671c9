# The source date and commit of a checkout, for the build information and the packages.
# Usable from script mode too (cmake -P).
#
# brackle_source_date_epoch: $SOURCE_DATE_EPOCH when set, else the commit time of the
# checkout, else the fixed date of release 1.0.0 (outside a git checkout).
set(BRACKLE_RELEASE_EPOCH 1797811200) # 2026-12-21 00:00 UTC, release 1.0.0
function(brackle_source_date_epoch out source_dir)
  if(DEFINED ENV{SOURCE_DATE_EPOCH} AND "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    set(${out} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
    return()
  endif()
  find_program(BRACKLE_GIT git)
  if(BRACKLE_GIT)
    execute_process(COMMAND ${BRACKLE_GIT} -C "${source_dir}" log -1 --format=%ct
      OUTPUT_VARIABLE _epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _rc)
    if(_rc EQUAL 0 AND _epoch MATCHES "^[0-9]+$")
      set(${out} "${_epoch}" PARENT_SCOPE)
      return()
    endif()
  endif()
  set(${out} "${BRACKLE_RELEASE_EPOCH}" PARENT_SCOPE)
endfunction()

# The commit the build comes from (abbreviated), or "unknown" outside a git checkout.
function(brackle_source_commit out source_dir)
  set(_commit unknown)
  find_program(BRACKLE_GIT git)
  if(BRACKLE_GIT)
    execute_process(COMMAND ${BRACKLE_GIT} -C "${source_dir}" rev-parse --short=12 HEAD
      OUTPUT_VARIABLE _head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _rc)
    if(_rc EQUAL 0 AND _head MATCHES "^[0-9a-f]+$")
      set(_commit "${_head}")
    endif()
  endif()
  set(${out} "${_commit}" PARENT_SCOPE)
endfunction()
