# The editor page as the bundles carry it: resources/web/index.html with its stylesheet and
# scripts inlined (InlinePage.cmake), in BRACKLE_EDITOR_PAGE_DIR. The bundles copy that folder;
# the page's tests in a browser use the source folder, whose files it is made of.
set(BRACKLE_EDITOR_PAGE_DIR ${PROJECT_BINARY_DIR}/editor-page)
file(GLOB_RECURSE _page_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/web/*)
add_custom_command(OUTPUT ${BRACKLE_EDITOR_PAGE_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${BRACKLE_EDITOR_PAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${BRACKLE_EDITOR_PAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/resources/web
    -DOUTPUT=${BRACKLE_EDITOR_PAGE_DIR}/index.html -P ${PROJECT_SOURCE_DIR}/cmake/InlinePage.cmake
  DEPENDS ${_page_sources} ${PROJECT_SOURCE_DIR}/cmake/InlinePage.cmake
  COMMENT "The editor page in one file"
  VERBATIM)
add_custom_target(brackle_editor_page DEPENDS ${BRACKLE_EDITOR_PAGE_DIR}/index.html)
set(BRACKLE_EDITOR_PAGE ${BRACKLE_EDITOR_PAGE_DIR}/index.html)
