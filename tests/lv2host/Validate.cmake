# Runs lv2_validate on the bundle's Turtle files against the LV2 vocabulary bundles in
# /usr/lib/lv2 and fails on any error or warning it reports.
file(GLOB _ttl ${BUNDLE}/*.ttl)
execute_process(COMMAND ${VALIDATE} ${_ttl} RESULT_VARIABLE _result OUTPUT_VARIABLE _out
  ERROR_VARIABLE _err)
message("${_out}${_err}")
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "lv2_validate failed (${_result})")
endif()
string(TOLOWER "${_out}${_err}" _all)
if(_all MATCHES "warning" OR _all MATCHES "error:")
  message(FATAL_ERROR "lv2_validate reported problems")
endif()
if(NOT _all MATCHES "found 0 errors")
  message(FATAL_ERROR "lv2_validate gave no verdict")
endif()
