# Facts the build and the packaging take from the C++ source instead of
# restating them (the gauge's USB IDs for the udev rule, the wait for a
# gauge's restart for the service's stop time-out and the manual page).
#
# Sets var to the value of the constant `name` as the header writes it
# ("kReturnWait = std::chrono::seconds(10);" gives
# "std::chrono::seconds(10)"). The header must define it exactly once on one
# line; anything else stops the configuration, so that a moved or reshaped
# constant is never read wrong. header is relative to the source folder; a
# change of it configures the build again.
function(ovg_source_constant var header name)
  set(path "${PROJECT_SOURCE_DIR}/${header}")
  file(STRINGS "${path}" lines REGEX "[ \t]${name} = [^;]+;")
  list(LENGTH lines count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${header}: ${count} definitions of ${name} found where the build reads exactly one")
  endif()
  # file(STRINGS) escapes the line's semicolon; the value has none.
  string(REGEX MATCH "[ \t]${name} = ([^\\;]+)" unused "${lines}")
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
  set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
