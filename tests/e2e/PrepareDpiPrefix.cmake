# A Wine prefix like the end-to-end tests' own (stand-in libraries in its
# system folder) whose desktop has DPI pixels per inch, which Wine reads from
# LogPixels when its server starts.
#   cmake -DPREFIX=<dir> -DLIBRARIES=<dll;dll> -DDPI=<n> -P PrepareDpiPrefix.cmake
if(NOT DPI)
  message(FATAL_ERROR "DPI is required")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/PreparePrefix.cmake")
execute_process(COMMAND wine reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d ${DPI} /f
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "setting LogPixels to ${DPI} failed: ${result}")
endif()
# The next program starts a new server, which reads the new density.
execute_process(COMMAND wineserver -w)
message(STATUS "${PREFIX} at ${DPI} dpi")
