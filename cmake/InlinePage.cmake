# Writes the editor page as one file: every stylesheet link and script reference of
# SOURCE_DIR/index.html replaced by the file's text in place, in the same order. WebKit then
# reads the whole page with its first response: no requests after it, and no picture of half a
# page while the scripts come in. A file whose text would end its own element is refused.
#   cmake -DSOURCE_DIR=<page folder> -DOUTPUT=<file> -P InlinePage.cmake
if(NOT SOURCE_DIR OR NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<dir> -DOUTPUT=<file> -P InlinePage.cmake")
endif()
file(READ ${SOURCE_DIR}/index.html page)

function(brackle_inline kind pattern open close)
  string(REGEX MATCHALL "${pattern}" tags "${page}")
  foreach(tag IN LISTS tags)
    string(REGEX REPLACE "${pattern}" "\\1" name "${tag}")
    if(name MATCHES "^[a-z]+:" OR name MATCHES "^/" OR name MATCHES "\\.\\.")
      message(FATAL_ERROR "${kind} ${name}: only files of the page's own folder are inlined")
    endif()
    file(READ ${SOURCE_DIR}/${name} text)
    string(TOLOWER "${text}" lower)
    string(FIND "${lower}" "</${kind}" ending)
    if(NOT ending EQUAL -1)
      message(FATAL_ERROR "${name} holds '</${kind}', which would end the inlined element")
    endif()
    string(REPLACE "${tag}" "${open}\n${text}${close}" page "${page}")
  endforeach()
  set(page "${page}" PARENT_SCOPE)
endfunction()

brackle_inline(style "<link rel=\"stylesheet\" href=\"([^\"]+)\">" "<style>" "</style>")
brackle_inline(script "<script src=\"([^\"]+)\"></script>" "<script>" "</script>")
file(WRITE ${OUTPUT} "${page}")
