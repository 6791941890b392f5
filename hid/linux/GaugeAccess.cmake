# The udev rule that gives the gauges' hidraw nodes to the user at the machine
# and to the service bench's group. Its vendor and product IDs are read from
# the constants the updater itself matches gauges by, so the two cannot drift.
# OVG_GAUGE_GROUP, the rule's group, is set beside the advice that names it
# (hid/linux).

set(_ovg_identity "${PROJECT_SOURCE_DIR}/app/GaugeIdentity.h")
file(STRINGS "${_ovg_identity}" _ovg_id_lines
     REGEX "^constexpr std::uint16_t k(Vendor|Product)Id = 0x[0-9A-Fa-f]+;")
foreach(_kind Vendor Product)
  set(_value "")
  foreach(_line IN LISTS _ovg_id_lines)
    if(_line MATCHES "k${_kind}Id = 0x([0-9A-Fa-f]+);")
      string(TOLOWER "${CMAKE_MATCH_1}" _value)
    endif()
  endforeach()
  string(LENGTH "${_value}" _length)
  if(NOT _length EQUAL 4)
    message(FATAL_ERROR "${_ovg_identity}: no four-digit k${_kind}Id found for the udev rule")
  endif()
  string(TOUPPER "${_kind}" _upper)
  # Also for the manual page, which names them.
  set(OVG_RULE_${_upper}_ID "${_value}" CACHE INTERNAL "USB ${_kind} ID of the gauge, for the udev rule")
endforeach()

set(OVG_UDEV_RULE "${CMAKE_CURRENT_BINARY_DIR}/70-orvane-gauge.rules"
    CACHE INTERNAL "The udev rule generated for this build")
configure_file("${CMAKE_CURRENT_LIST_DIR}/70-orvane-gauge.rules.in" "${OVG_UDEV_RULE}" @ONLY)
# Configure again when the IDs change.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_ovg_identity}")
install(FILES "${OVG_UDEV_RULE}" DESTINATION lib/udev/rules.d)
