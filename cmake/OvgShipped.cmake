# The programs the project ships. ovg_ship(<target> [COMPONENT <name>])
# installs a program into bin and adds it to the target "shipped", which
# builds everything the packages and the release are made from (and no
# tests or benchmarks): a new program joins them by this one call.
add_custom_target(shipped)

function(ovg_ship target)
  install(TARGETS ${target} RUNTIME DESTINATION bin ${ARGN})
  add_dependencies(shipped ${target})
  set_property(GLOBAL APPEND PROPERTY OVG_SHIPPED_TARGETS ${target})
endfunction()
