# ovg_add_fuzzer(NAME SOURCES src... LIBS lib...)
#
# One libFuzzer executable. The fuzz preset compiles everything with
# -fsanitize=fuzzer-no-link plus ASan and UBSan (see CMakePresets.json), so
# the libraries under test carry coverage; only the fuzzer executables link
# libFuzzer's own main. The seed corpus of a target lives in
# tests/fuzz/corpus/<name>/.
function(ovg_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  ovg_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY OVG_FUZZERS ${name})
endfunction()
