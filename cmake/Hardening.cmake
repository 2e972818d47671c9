# The distribution's usual protection for shipped binaries: checked string and memory calls,
# stack canaries, and a read-only relocation table bound at load time. Sanitizer builds go
# without, since the sanitizers replace those checks with their own.
option(BRACKLE_HARDENING "Build with fortified calls, stack protection and full RELRO" ON)
if(BRACKLE_HARDENING AND NOT BRACKLE_SANITIZE)
  add_compile_options(-fstack-protector-strong
    "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
