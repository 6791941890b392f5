# GoogleTest is compiled from Debian's sources with whatever compiler this
# build uses, so the MinGW cross build gets Windows test binaries too.
set(OVG_GTEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest source tree")
if(NOT EXISTS "${OVG_GTEST_SOURCE_DIR}/CMakeLists.txt")
  message(FATAL_ERROR "GoogleTest sources not found in ${OVG_GTEST_SOURCE_DIR}; install the Debian package 'googletest'")
endif()
# The optimisation of test code (and of GoogleTest): -Og outside Debug
# builds, which keeps what -O2 or -Os would check at compile time that needs
# optimisation (_FORTIFY_SOURCE, the flow-based warnings) and takes about a
# third less time to compile than -O2. The code under test is in the
# libraries outside tests/ and keeps the build's own flags.
#
# Its debug information is the line tables alone where the build asks for
# debug information (-g1 with GCC, -gline-tables-only with clang): a test's
# backtrace and a debugger's steps keep their files, lines and functions;
# the tests' own variables are left out, which took about a third of the
# compile time of a test source with GCC (a sixth with clang). The code under
# test keeps its full debug information.
set(OVG_TEST_CODE_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-Og>"
    "$<$<AND:$<CONFIG:Debug,RelWithDebInfo>,$<CXX_COMPILER_ID:GNU>>:-g1>"
    "$<$<AND:$<CONFIG:Debug,RelWithDebInfo>,$<CXX_COMPILER_ID:Clang>>:-gline-tables-only>")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory("${OVG_GTEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/_deps/googletest" EXCLUDE_FROM_ALL SYSTEM)
# Compiled like the test code (tests/CMakeLists.txt): for the compiler's
# speed; how fast GoogleTest itself runs matters to no test.
foreach(target gtest gtest_main)
  target_compile_options(${target} PRIVATE ${OVG_TEST_CODE_OPTIONS})
endforeach()
