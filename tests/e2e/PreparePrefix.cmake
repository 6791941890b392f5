# Creates (or refreshes) the end-to-end tests' Wine prefix and installs the
# stand-in libraries into its system folder.
#   cmake -DPREFIX=<dir> -DLIBRARIES=<dll;dll> -P PreparePrefix.cmake
if(NOT PREFIX OR NOT LIBRARIES)
  message(FATAL_ERROR "PREFIX and LIBRARIES are required")
endif()
set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEDEBUG} "-all")
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
execute_process(COMMAND wineboot -i RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "wineboot -i failed: ${result}")
endif()
# Wait until the prefix's wine server has finished writing it.
execute_process(COMMAND wineserver -w)
set(system32 "${PREFIX}/drive_c/windows/system32")
if(NOT IS_DIRECTORY "${system32}")
  message(FATAL_ERROR "${system32} missing after wineboot")
endif()
foreach(library IN LISTS LIBRARIES)
  file(COPY "${library}" DESTINATION "${system32}")
  message(STATUS "installed ${library} into ${system32}")
endforeach()

# With OVG_E2E_DESKTOP set (e.g. 1024x768) the programs run in a Wine virtual
# desktop, which draws window frames and title bars itself even without a
# window manager: the screenshots for the documentation use it.
set(explorer_key "HKCU\\Software\\Wine\\Explorer")
if(DEFINED ENV{OVG_E2E_DESKTOP} AND NOT "$ENV{OVG_E2E_DESKTOP}" STREQUAL "")
  execute_process(COMMAND wine reg add "${explorer_key}" /v Desktop /d Default /f OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND wine reg add "${explorer_key}\\Desktops" /v Default /d "$ENV{OVG_E2E_DESKTOP}" /f
                  OUTPUT_QUIET ERROR_QUIET)
else()
  execute_process(COMMAND wine reg delete "${explorer_key}" /v Desktop /f OUTPUT_QUIET ERROR_QUIET)
endif()
execute_process(COMMAND wineserver -w)
