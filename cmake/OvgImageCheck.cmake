# The build's side of the image rule. The rule and the facts behind it live
# in the portable code (app/ImageCheck.cpp, app/ImageLayout.h); the build
# compiles them into a small host tool, ovg_image_check, and asks it instead
# of restating them. The facts come from the tool's output rather than from
# parsing the header, as the compiler then evaluates them: an expression or
# a reformatted line in the header cannot make CMake read a wrong value.
#
# Also included in script mode (cmake -P) by tests, which then pass the
# tool's path themselves and use only ovg_read_image_facts and
# ovg_check_image.

# Configures and builds ovg_image_check into <build>/host-tools with a host
# compiler (the project's own, unless it is a cross compiler; then the one
# CMake finds for the build machine), and sets var to its path. Runs at every
# configuration; an unchanged tool is not rebuilt.
function(ovg_build_image_check var)
  set(dir "${CMAKE_BINARY_DIR}/host-tools")
  if(NOT EXISTS "${dir}/CMakeCache.txt")
    set(compiler "")
    if(NOT CMAKE_CROSSCOMPILING)
      set(compiler "-DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}")
    endif()
    execute_process(
      COMMAND "${CMAKE_COMMAND}" -S "${PROJECT_SOURCE_DIR}/cmake/host-tools" -B "${dir}" -G "${CMAKE_GENERATOR}"
              "-DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}" -DCMAKE_BUILD_TYPE=Release
              "-DOVG_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${compiler}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
      file(REMOVE "${dir}/CMakeCache.txt")
      message(FATAL_ERROR "cannot configure the image check tool with a host compiler:\n${out}")
    endif()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${dir}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot build the image check tool:\n${out}")
  endif()
  # A change of the rule, its facts or the tool configures the build again.
  foreach(file app/ImageCheckTool.cpp app/ImageCheck.cpp app/ImageCheck.h app/ImageLayout.h app/CarriedImages.h
               app/ReadOnlyStream.h cmake/host-tools/CMakeLists.txt)
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${file}")
  endforeach()
  set(${var} "${dir}/ovg_image_check${CMAKE_HOST_EXECUTABLE_SUFFIX}" PARENT_SCOPE)
endfunction()

# Sets <prefix>_<NAME> for each fact the tool prints (BIOS_START_ADDRESS,
# BIOS_END_ADDRESS_OFFSET, SIGNATURE, ...), numbers in decimal.
function(ovg_read_image_facts tool prefix)
  execute_process(COMMAND "${tool}" facts RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "'${tool} facts' failed: ${rc}")
  endif()
  string(REGEX MATCHALL "[A-Z_0-9]+=[^\n]*" lines "${out}")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^([A-Z_0-9]+)=(.*)$" unused "${line}")
    set(${prefix}_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}" PARENT_SCOPE)
  endforeach()
endfunction()

# Stops the configuration, naming the file and the reason, when a gauge
# could not take the image. kind is BIOS or FLASH.
function(ovg_check_image tool kind path)
  if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
    message(FATAL_ERROR "${kind} image '${path}' does not exist")
  endif()
  string(TOLOWER "${kind}" which)
  execute_process(COMMAND "${tool}" ${which} "${path}" RESULT_VARIABLE rc OUTPUT_VARIABLE reason
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${kind} image '${path}' ${reason}")
  endif()
endfunction()
