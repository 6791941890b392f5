# The two firmware images the tool carries are inputs of the build. By default
# they are the deterministic samples in resources/sample; a maker points these
# cache variables at the real images supplied with the gauge.
set(OVG_BIOS_IMAGE "${PROJECT_SOURCE_DIR}/resources/sample/BIOS.bin" CACHE FILEPATH "BIOS image carried by the tool")
set(OVG_FLASH_IMAGE "${PROJECT_SOURCE_DIR}/resources/sample/FLASH.bin" CACHE FILEPATH "FLASH (database) image carried by the tool")

set(OVG_BIOS_START_ADDRESS 16384) # 0x4000, where the BIOS image lands in the gauge
set(OVG_BIOS_HEADER_SIZE 52)      # up to and including BiosEndAddress at offset 48
set(OVG_FLASH_HEADER_SIZE 6)      # up to and including the version bytes at 4-5

function(ovg_check_image kind path header_size)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${kind} image '${path}' does not exist")
  endif()
  file(SIZE "${path}" size)
  if(size LESS header_size)
    message(FATAL_ERROR "${kind} image '${path}' is ${size} bytes, shorter than its ${header_size}-byte header")
  endif()
  file(READ "${path}" signature LIMIT 4 HEX)
  if(NOT signature STREQUAL "45523134")
    message(FATAL_ERROR "${kind} image '${path}' does not begin with the signature \"ER14\"")
  endif()
  set(OVG_${kind}_IMAGE_SIZE ${size} PARENT_SCOPE)
endfunction()

ovg_check_image(BIOS "${OVG_BIOS_IMAGE}" ${OVG_BIOS_HEADER_SIZE})
ovg_check_image(FLASH "${OVG_FLASH_IMAGE}" ${OVG_FLASH_HEADER_SIZE})

# BiosEndAddress (little-endian at offset 48) ends the BIOS write; it should be
# the start address plus the image size, or part of the image is not written
# (or bytes past its end are).
file(READ "${OVG_BIOS_IMAGE}" end_hex OFFSET 48 LIMIT 4 HEX)
string(SUBSTRING "${end_hex}" 0 2 b0)
string(SUBSTRING "${end_hex}" 2 2 b1)
string(SUBSTRING "${end_hex}" 4 2 b2)
string(SUBSTRING "${end_hex}" 6 2 b3)
math(EXPR OVG_BIOS_END_ADDRESS "0x${b3}${b2}${b1}${b0}")
math(EXPR expected_end "${OVG_BIOS_START_ADDRESS} + ${OVG_BIOS_IMAGE_SIZE}")
if(NOT OVG_BIOS_END_ADDRESS EQUAL expected_end)
  message(WARNING "BIOS image '${OVG_BIOS_IMAGE}': BiosEndAddress is ${OVG_BIOS_END_ADDRESS}, "
                  "but the start address 0x4000 plus the image size is ${expected_end}")
endif()
message(STATUS "Carried BIOS image: ${OVG_BIOS_IMAGE} (${OVG_BIOS_IMAGE_SIZE} bytes)")
message(STATUS "Carried FLASH image: ${OVG_FLASH_IMAGE} (${OVG_FLASH_IMAGE_SIZE} bytes)")

# Whether the carried images are the samples: the test that pins the samples'
# own figures runs only then (and says why when it does not).
file(SHA256 "${OVG_BIOS_IMAGE}" carried_bios_sum)
file(SHA256 "${OVG_FLASH_IMAGE}" carried_flash_sum)
file(SHA256 "${PROJECT_SOURCE_DIR}/resources/sample/BIOS.bin" sample_bios_sum)
file(SHA256 "${PROJECT_SOURCE_DIR}/resources/sample/FLASH.bin" sample_flash_sum)
if(carried_bios_sum STREQUAL sample_bios_sum AND carried_flash_sum STREQUAL sample_flash_sum)
  set(OVG_CARRIES_SAMPLE_IMAGES 1)
else()
  set(OVG_CARRIES_SAMPLE_IMAGES 0)
  message(STATUS "The carried images are not the samples: the test of the samples' own figures will be skipped")
endif()
