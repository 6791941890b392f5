# The gauge description that the native, the VM and the Wine tests all run,
# given to a test program as kSameEverywhereGauge (SameEverywhereGauge.h).
set(OVG_SAME_EVERYWHERE_FILE "${CMAKE_CURRENT_LIST_DIR}/same-everywhere.gauge")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${OVG_SAME_EVERYWHERE_FILE}")

function(ovg_same_everywhere_gauge target)
  set(dir "${CMAKE_BINARY_DIR}/tests/gauges")
  file(READ "${OVG_SAME_EVERYWHERE_FILE}" OVG_SAME_EVERYWHERE_TEXT)
  file(CONFIGURE OUTPUT "${dir}/SameEverywhereGauge.h"
       CONTENT "#pragma once\ninline constexpr char kSameEverywhereGauge[] = R\"gauge(@OVG_SAME_EVERYWHERE_TEXT@)gauge\";\n"
       @ONLY)
  target_include_directories(${target} PRIVATE "${dir}")
endfunction()
