# The udev rule that gives the gauges' hidraw nodes to the user at the machine
# and to the service bench's group. Its vendor and product IDs are read from
# the constants the updater itself matches gauges by, so the two cannot drift.
# OVG_GAUGE_GROUP, the rule's group, and OVG_UDEV_RULE_NAME, its file name,
# are set beside the advice that names them (hid/linux).

foreach(_kind Vendor Product)
  ovg_source_constant(_value app/GaugeIdentity.h k${_kind}Id)
  if(NOT _value MATCHES "^0x([0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f])$")
    message(FATAL_ERROR "app/GaugeIdentity.h: k${_kind}Id is ${_value}, not four hexadecimal digits for the udev rule")
  endif()
  string(TOLOWER "${CMAKE_MATCH_1}" _value)
  string(TOUPPER "${_kind}" _upper)
  # Also for the manual page, which names them.
  set(OVG_RULE_${_upper}_ID "${_value}" CACHE INTERNAL "USB ${_kind} ID of the gauge, for the udev rule")
endforeach()

set(OVG_UDEV_RULE "${CMAKE_CURRENT_BINARY_DIR}/${OVG_UDEV_RULE_NAME}"
    CACHE INTERNAL "The udev rule generated for this build")
configure_file("${CMAKE_CURRENT_LIST_DIR}/${OVG_UDEV_RULE_NAME}.in" "${OVG_UDEV_RULE}" @ONLY)
install(FILES "${OVG_UDEV_RULE}" DESTINATION lib/udev/rules.d)
