# The project's licence, read from LICENSE, its one place, for whatever the
# build writes it into (the Debian package's copyright file, the Windows
# program's version information):
#   OVG_LICENSE_NAME   its first line, e.g. "MIT License"
#   OVG_COPYRIGHT      years and holders of its "Copyright (c)" line
#   OVG_LICENSE_TEXT   the text after that line
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" _ovg_license)
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/LICENSE")
if(NOT _ovg_license MATCHES "^([^\n]+)\n\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE: expected its name, an empty line, \"Copyright (c) ...\", an empty line and the text")
endif()
set(OVG_LICENSE_NAME "${CMAKE_MATCH_1}")
set(OVG_COPYRIGHT "${CMAKE_MATCH_2}")
string(STRIP "${CMAKE_MATCH_3}" OVG_LICENSE_TEXT)
