# Fails the build when a module exports anything but the expected symbols.
#   cmake -DMODULE=path -DEXPECTED=a,b,c [-DBUNDLE=dir -DREQUIRED_FILES=x,y] -P CheckExports.cmake
# With BUNDLE given, each of REQUIRED_FILES (relative to it) must exist as well.
execute_process(COMMAND nm -D --defined-only ${MODULE} OUTPUT_VARIABLE _symbols
  RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]+" _lines "${_symbols}")
set(_exported "")
foreach(_line ${_lines})
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" _name "${_line}")
  list(APPEND _exported ${_name})
endforeach()
list(SORT _exported)
string(REPLACE "," ";" _expected "${EXPECTED}")
list(SORT _expected)
if(NOT _exported STREQUAL _expected)
  message(FATAL_ERROR "${MODULE} exports [${_exported}], expected [${_expected}]")
endif()

if(BUNDLE)
  string(REPLACE "," ";" _files "${REQUIRED_FILES}")
  foreach(_file ${_files})
    if(NOT EXISTS "${BUNDLE}/${_file}")
      message(FATAL_ERROR "${BUNDLE} has no ${_file}")
    endif()
  endforeach()
endif()
