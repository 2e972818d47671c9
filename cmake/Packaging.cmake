# Install rules and the two release artefacts CPack makes from one build:
#   cpack -G DEB  -> brackle_1.0.0_amd64.deb              (system paths under /usr)
#   cpack -G TGZ  -> BRACKLE-1.0.0-linux-x86_64.tar.gz    (bundles, renderer, docs, install.sh)
# Destinations are literal (lib/vst3, lib/lv2, bin, ...): plug-in folders are not
# multiarch. Whatever an edition installs below lib/vst3 or lib/lv2 lands in both.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(TARGET BRACKLE)
  get_property(_bundle GLOBAL PROPERTY BRACKLE_BUNDLE_DIR)
  set(_vst3_binary_dir lib/vst3/BRACKLE.vst3/Contents/x86_64-linux)
  install(TARGETS BRACKLE LIBRARY DESTINATION ${_vst3_binary_dir})
  if(TARGET brackle-webview-helper)
    install(TARGETS brackle-webview-helper RUNTIME DESTINATION ${_vst3_binary_dir})
  endif()
  # The web page and moduleinfo.json, as the bundle's POST_BUILD step assembled them.
  install(DIRECTORY ${_bundle}/Contents/Resources
    DESTINATION lib/vst3/BRACKLE.vst3/Contents PATTERN "*.tmp" EXCLUDE)
endif()
if(TARGET brackle-render)
  install(TARGETS brackle-render RUNTIME DESTINATION bin)
endif()
install(FILES README.md LICENSE CHANGELOG.md DESTINATION share/doc/brackle)

# The manual page, compressed without name or time stamp (gzip -n) so it is reproducible.
find_program(BRACKLE_GZIP gzip REQUIRED)
set(_man ${CMAKE_BINARY_DIR}/man/brackle-render.1.gz)
add_custom_command(OUTPUT ${_man}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND ${BRACKLE_GZIP} -9nc ${PROJECT_SOURCE_DIR}/tools/release/brackle-render.1 > ${_man}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/release/brackle-render.1
  COMMENT "Manual page brackle-render.1.gz")
add_custom_target(brackle_man_page ALL DEPENDS ${_man})
install(FILES ${_man} DESTINATION share/man/man1)

# --- CPack ------------------------------------------------------------------------------
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME brackle)
set(CPACK_PACKAGE_VENDOR ombrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lo-fi bit crusher audio effect (VST 3 and LV2 plug-ins)")
set(CPACK_PACKAGE_FILE_NAME BRACKLE-${PROJECT_VERSION}-linux-x86_64)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_THREADS 1)

set(BRACKLE_PACKAGE_MAINTAINER "ombrel <brackle@ombrel.invalid>" CACHE STRING
  "Maintainer field of the Debian package")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRACKLE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "BRACKLE turns clean audio into grit: bit reduction, sample-and-hold
down-sampling, a square-wave gate, dry/wet mix and a smoothed output
volume, with a web-page editor showing a live oscilloscope and a peak
meter.
.
This package installs the VST 3 plug-in into /usr/lib/vst3, the LV2
plug-in with its X11 editor and an inline scope for Ardour's mixer into
/usr/lib/lv2, and the command-line renderer brackle-render.")

# Run by cpack for each generator: the archive's layout and the source date on every file
# (PackageLayout), the archive packed again in a fixed order (PackageRepack).
set(CPACK_BRACKLE_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageLayout.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageRepack.cmake)
include(CPack)

# Both packages with every time stamp at the source date: the DEB generator takes it from
# SOURCE_DATE_EPOCH, which this target sets (a plain `cpack` uses the files' dates).
add_custom_target(packages
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -P ${PROJECT_SOURCE_DIR}/cmake/MakePackages.cmake
  COMMENT "Packages brackle_${PROJECT_VERSION}_amd64.deb and ${CPACK_PACKAGE_FILE_NAME}.tar.gz"
  VERBATIM)
foreach(_target BRACKLE brackle_lv2_bundle brackle-render brackle-webview-helper brackle_man_page)
  if(TARGET ${_target})
    add_dependencies(packages ${_target})
  endif()
endforeach()
