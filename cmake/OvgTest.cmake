include(GoogleTest)

ovg_source_constant(_ovg_journal_switch record/Journal.h kJournalSwitch)
string(REPLACE "\"" "" _ovg_journal_switch "${_ovg_journal_switch}")

# ovg_add_test(NAME SOURCES src... LIBS lib... [LABELS label...] [TIMEOUT s]
#              [WINE_SHARDS n])
#
# Registers one test executable for both builds. Natively every test case is
# its own CTest entry; under Wine one process runs the whole executable,
# because starting Wine per case would cost more than the tests themselves.
# WINE_SHARDS splits that run into n processes (NAME_shard_1 to _n), each
# running every n-th case (GoogleTest's sharding), so that an executable
# whose cases mostly wait runs beside the other tests rather than after them.
function(ovg_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT;WINE_SHARDS" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  ovg_warnings(${name})
  if(CMAKE_CROSSCOMPILING AND T_WINE_SHARDS)
    math(EXPR last "${T_WINE_SHARDS} - 1")
    foreach(index RANGE ${last})
      math(EXPR number "${index} + 1")
      add_test(NAME ${name}_shard_${number} COMMAND ${name} --gtest_color=no)
      set_tests_properties(${name}_shard_${number} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}"
                           ENVIRONMENT "${OVG_WINE_TEST_ENV};GTEST_TOTAL_SHARDS=${T_WINE_SHARDS};GTEST_SHARD_INDEX=${index}"
                           FIXTURES_REQUIRED wine)
    endforeach()
  elseif(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}"
                         ENVIRONMENT "${OVG_WINE_TEST_ENV}"
                         FIXTURES_REQUIRED wine)
  else()
    # The programs the tests run keep their records out of the machine's
    # journal (the tests of the journal's records set the switch themselves).
    # (LABELS last: an empty list of labels drops out of the arguments.)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "${_ovg_journal_switch}=no" TIMEOUT ${T_TIMEOUT}
                                    LABELS "${T_LABELS}")
  endif()
endfunction()
