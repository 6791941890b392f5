# Configures the project with carried images a gauge could not take and
# checks that configuration stops with the file and the reason, in the words
# ovgauge --bios uses for the same file (both come from the tool's one image
# rule), and that good images pass.
#   cmake -DSOURCE=<project> -DWORK=<scratch folder> -DCHECKER=<ovg_image_check> -P CheckImageValidation.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Start address, offsets and sizes as the portable code states them.
include("${SOURCE}/cmake/OvgImageCheck.cmake")
ovg_read_image_facts("${CHECKER}" F)
string(HEX "${F_SIGNATURE}" signature)

# One byte as two hex digits.
function(hex_byte value var)
  math(EXPR b "${value} & 255" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${b}" 2 -1 b)
  string(LENGTH "${b}" n)
  if(n EQUAL 1)
    set(b "0${b}")
  endif()
  set(${var} "${b}" PARENT_SCOPE)
endfunction()

# Writes size bytes: the signature (or another) then filler, with the
# little-endian end address at its offset when the image is that long.
function(write_image path signature size end_address)
  set(hex "${signature}")
  string(LENGTH "${hex}" used)
  math(EXPR used "${used} / 2")
  math(EXPR header_end "${F_BIOS_END_ADDRESS_OFFSET} + 4")
  if(size GREATER_EQUAL header_end)
    math(EXPR gap "${F_BIOS_END_ADDRESS_OFFSET} - ${used}")
    string(REPEAT "5A" ${gap} filler)
    string(APPEND hex "${filler}")
    foreach(shift 0 8 16 24)
      hex_byte("${end_address} >> ${shift}" b)
      string(APPEND hex "${b}")
    endforeach()
    set(used ${header_end})
  endif()
  math(EXPR gap "${size} - ${used}")
  if(gap GREATER 0)
    string(REPEAT "5A" ${gap} filler)
    string(APPEND hex "${filler}")
  endif()
  # file(WRITE) cannot write arbitrary bytes; go through a hex dump.
  file(WRITE "${path}.hex" "${hex}")
  execute_process(COMMAND xxd -r -p "${path}.hex" "${path}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot write ${path}")
  endif()
endfunction()

# The hexadecimal form the reasons use (0x10E78).
function(hex_text value var)
  math(EXPR h "${value}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${h}" 2 -1 digits)
  string(TOUPPER "${digits}" digits)
  set(${var} "0x${digits}" PARENT_SCOPE)
endfunction()

math(EXPR capacity "${F_BIOS_AREA_END} - ${F_BIOS_START_ADDRESS}")
math(EXPR too_large "${capacity} + 1")
math(EXPR good_end "${F_BIOS_START_ADDRESS} + 64")
math(EXPR flash_capacity "${F_DATA_FLASH_PAGES} * ${F_FLASH_PAGE_SIZE}")
math(EXPR flash_too_large "${flash_capacity} + 1")
write_image("${WORK}/good_bios.bin" "${signature}" 64 ${good_end})
write_image("${WORK}/good_flash.bin" "${signature}" 16 0)
write_image("${WORK}/no_signature.bin" "45523133" 64 ${good_end})
write_image("${WORK}/short.bin" "${signature}" 20 0)
# An end address a whole block past the image's end: the update would send a
# block of whatever the transfer buffer held.
math(EXPR past_end "${good_end} + ${F_BIOS_BLOCK_SIZE}")
write_image("${WORK}/end_past_image.bin" "${signature}" 64 ${past_end})
# An end address short of the image's end: part of it would not be written.
math(EXPR short_end "${good_end} - 1")
write_image("${WORK}/end_short.bin" "${signature}" 64 ${short_end})
# More than the BIOS area holds, with the end address to match: the update
# would program past the area.
math(EXPR large_end "${F_BIOS_START_ADDRESS} + ${too_large}")
write_image("${WORK}/too_large.bin" "${signature}" ${too_large} ${large_end})
write_image("${WORK}/flash_too_large.bin" "${signature}" ${flash_too_large} 0)

# Each configuration uses the same build folder, so the check tool is built
# once; the images given on the command line replace the cached ones.
function(configure_with bios flash expect_ok expect_text)
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}/build" -G Ninja -DOVG_BUILD_TESTS=OFF
                          "-DOVG_BIOS_IMAGE=${bios}" "-DOVG_FLASH_IMAGE=${flash}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_ok AND NOT rc EQUAL 0)
    message(FATAL_ERROR "configuration with ${bios} failed:\n${err}")
  endif()
  if(NOT expect_ok AND rc EQUAL 0)
    message(FATAL_ERROR "configuration with ${bios} did not stop")
  endif()
  string(REPLACE "\n" " " text "${out} ${err}")
  string(REGEX REPLACE " +" " " text "${text}")
  string(FIND "${text}" "${expect_text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected \"${expect_text}\" in:\n${out}\n${err}")
  endif()
endfunction()

set(good_flash "${WORK}/good_flash.bin")
configure_with("${WORK}/good_bios.bin" "${good_flash}" TRUE "Carried BIOS image: ${WORK}/good_bios.bin (64 bytes)")
configure_with("${WORK}/no_signature.bin" "${good_flash}" FALSE
               "BIOS image '${WORK}/no_signature.bin' does not begin with the signature \"${F_SIGNATURE}\"")
configure_with("${WORK}/short.bin" "${good_flash}" FALSE
               "BIOS image '${WORK}/short.bin' is 20 bytes, shorter than its ${F_BIOS_HEADER_LENGTH}-byte header")
configure_with("${WORK}/good_bios.bin" "${WORK}/no_signature.bin" FALSE
               "FLASH image '${WORK}/no_signature.bin' does not begin with the signature")
configure_with("${WORK}/good_bios.bin" "${WORK}/nowhere.bin" FALSE "FLASH image '${WORK}/nowhere.bin' does not exist")
hex_text(${F_BIOS_START_ADDRESS} start)
hex_text(${good_end} expected)
foreach(name_and_end IN ITEMS "end_past_image:${past_end}" "end_short:${short_end}")
  string(REPLACE ":" ";" name_and_end "${name_and_end}")
  list(GET name_and_end 0 name)
  list(GET name_and_end 1 end_address)
  hex_text(${end_address} end)
  configure_with("${WORK}/${name}.bin" "${good_flash}" FALSE
                 "BIOS image '${WORK}/${name}.bin' has the end address ${end} at offset ${F_BIOS_END_ADDRESS_OFFSET}, not ${start} plus its size (${expected})")
endforeach()
configure_with("${WORK}/too_large.bin" "${good_flash}" FALSE
               "BIOS image '${WORK}/too_large.bin' is ${too_large} bytes, more than the gauge's BIOS area holds (${capacity} bytes)")
configure_with("${WORK}/good_bios.bin" "${WORK}/flash_too_large.bin" FALSE
               "FLASH image '${WORK}/flash_too_large.bin' is ${flash_too_large} bytes, more than the gauge's data flash holds (${flash_capacity} bytes)")
file(REMOVE_RECURSE "${WORK}/build")
