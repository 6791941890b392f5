# Runs the sample image generator into a scratch folder and compares its
# output with the committed samples; then checks that what it makes is what
# the build's image check (the tool's own rule) accepts, and that a BIOS too
# large for the gauge's BIOS area is refused.
#   cmake -DGENERATOR=<make_sample_images> -DCHECKER=<ovg_image_check> -DSAMPLES=<folder> -DWORK=<scratch> -P ...
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${GENERATOR}" "${WORK}/BIOS.bin" "${WORK}/FLASH.bin" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the generator failed: ${result}")
endif()
foreach(image BIOS FLASH)
  file(SHA256 "${WORK}/${image}.bin" made)
  file(SHA256 "${SAMPLES}/${image}.bin" committed)
  if(NOT made STREQUAL committed)
    message(FATAL_ERROR "${image}.bin differs from what make_sample_images writes")
  endif()
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/OvgImageCheck.cmake")
ovg_read_image_facts("${CHECKER}" F)
math(EXPR largest "${F_BIOS_AREA_END} - ${F_BIOS_START_ADDRESS}")
math(EXPR too_large "${largest} + 1")

# Runs the check on one image; expect is the reason, empty for accepted.
function(expect_check kind path expect)
  execute_process(COMMAND "${CHECKER}" ${kind} "${path}" RESULT_VARIABLE rc OUTPUT_VARIABLE reason
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT reason STREQUAL expect OR (expect STREQUAL "" AND NOT rc EQUAL 0))
    message(FATAL_ERROR "${kind} ${path}: the check says \"${reason}\" (${rc}), expected \"${expect}\"")
  endif()
endfunction()

# The samples, the other images test-all.sh builds with, and a BIOS that
# fills the whole area pass; one byte more does not.
foreach(sizes "" "40000;1.6;200001;1.1" "${largest};1.6;6;1.1" "${too_large};1.6;6;1.1")
  execute_process(COMMAND "${GENERATOR}" "${WORK}/b.bin" "${WORK}/f.bin" ${sizes} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the generator failed with '${sizes}': ${result}")
  endif()
  set(bios_reason "")
  if(sizes MATCHES "^${too_large};")
    set(bios_reason "is ${too_large} bytes, more than the gauge's BIOS area holds (${largest} bytes)")
  endif()
  expect_check(bios "${WORK}/b.bin" "${bios_reason}")
  expect_check(flash "${WORK}/f.bin" "")
endforeach()
