# Hardening of every binary the build makes, so the programs the project
# ships are built as Debian's packaging would build them, without needing
# dpkg-buildflags for a plain build. On Linux these are the flags
# "DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags" gives on Debian 12
# (PIE, stack protector, fortified functions, full RELRO), with the stack
# clash and control-flow protection that hardening-check also asks for and
# later Debian releases add; on Windows what
# mingw-w64 offers a static executable: the same stack protector and
# fortified functions with their runtime (libssp, linked statically by the
# driver) and the loader's ASLR, high-entropy ASLR and DEP.

# Fortified functions need optimisation, and the sanitizers check the same
# accesses better: no _FORTIFY_SOURCE with AddressSanitizer or libFuzzer.
# A _FORTIFY_SOURCE the builder gives in the flags is left as it is.
set(_ovg_fortify "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>")
if(OVG_SANITIZE OR OVG_FUZZ OR "${CMAKE_CXX_FLAGS} ${CMAKE_C_FLAGS} $ENV{CPPFLAGS}" MATCHES "_FORTIFY_SOURCE")
  set(_ovg_fortify "")
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES C CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security
                      ${_ovg_fortify})
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
    add_compile_options(-fcf-protection)
  endif()
  add_link_options(-Wl,-z,relro -Wl,-z,now)
elseif(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fstack-protector-strong ${_ovg_fortify})
  # The driver links libssp for the stack protector only when the option is
  # given at link time too.
  add_link_options(-fstack-protector-strong -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va)
endif()
