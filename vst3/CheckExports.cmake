# Fails the build when the module exports anything but its three entry points.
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
set(_expected GetPluginFactory ModuleEntry ModuleExit)
if(NOT _exported STREQUAL _expected)
  message(FATAL_ERROR "${MODULE} exports [${_exported}], expected [${_expected}]")
endif()

# With BUNDLE given, the bundle must also carry the editor page.
if(BUNDLE AND NOT EXISTS "${BUNDLE}/Contents/Resources/web/index.html")
  message(FATAL_ERROR "${BUNDLE} has no Contents/Resources/web/index.html")
endif()
