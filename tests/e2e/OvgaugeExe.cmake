# ovgauge.exe, the command-line updater, under Wine over the same stand-ins
# and device farm as the window's scenarios.
add_executable(e2e_ovgauge_test OvgaugeExeTest.cpp)
target_link_libraries(e2e_ovgauge_test PRIVATE ovg_e2e_driver ovg_e2e_farm ovg_images_embedded ovg_sha256 GTest::gtest_main)
target_include_directories(e2e_ovgauge_test PRIVATE "${PROJECT_SOURCE_DIR}/tests")
ovg_warnings(e2e_ovgauge_test)
add_dependencies(e2e_ovgauge_test ovgauge)
ovg_add_e2e(e2e_ovgauge_test "*" e2e_ovgauge)
set_property(TEST e2e_ovgauge APPEND PROPERTY ENVIRONMENT "OVG_E2E_OVGAUGE=$<TARGET_FILE:ovgauge>")
include("${PROJECT_SOURCE_DIR}/tests/gauges/SameEverywhere.cmake")
ovg_same_everywhere_gauge(e2e_ovgauge_test)
