# install-<format> and uninstall-<format> targets: copy a built bundle into a folder of the
# user's (cache variable <VAR>, default DEFAULT_DIR) and remove it again.
function(brackle_user_install_targets format bundle_dir var default_dir dependency)
  get_filename_component(_name ${bundle_dir} NAME)
  set(${var} "${default_dir}" CACHE PATH "Folder the install-${format} target copies ${_name} into")
  set(_dir ${${var}})
  add_custom_target(install-${format}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_dir}/${_name}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${bundle_dir} ${_dir}/${_name}
    DEPENDS ${dependency}
    COMMENT "Installing ${_name} into ${_dir}"
    VERBATIM)
  add_custom_target(uninstall-${format}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_dir}/${_name}
    COMMENT "Removing ${_dir}/${_name}"
    VERBATIM)
endfunction()
