# The two firmware images the tool carries are inputs of the build. By default
# they are the deterministic samples in resources/sample; a maker points these
# cache variables at the real images supplied with the gauge.
set(OVG_BIOS_IMAGE "${PROJECT_SOURCE_DIR}/resources/sample/BIOS.bin" CACHE FILEPATH "BIOS image carried by the tool")
set(OVG_FLASH_IMAGE "${PROJECT_SOURCE_DIR}/resources/sample/FLASH.bin" CACHE FILEPATH "FLASH (database) image carried by the tool")

# The tool's own image rule decides, run by the build's host tool: an image
# the gauge could not take (or that ovgauge --bios would refuse) stops the
# configuration with the file and the reason. OVG_IMAGE_CHECK is the tool,
# for tests that run it themselves (and read the facts from it).
include(OvgImageCheck)
ovg_build_image_check(OVG_IMAGE_CHECK)
ovg_check_image("${OVG_IMAGE_CHECK}" BIOS "${OVG_BIOS_IMAGE}")
ovg_check_image("${OVG_IMAGE_CHECK}" FLASH "${OVG_FLASH_IMAGE}")
# A changed image is checked again before it is built in.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${OVG_BIOS_IMAGE}" "${OVG_FLASH_IMAGE}")

file(SIZE "${OVG_BIOS_IMAGE}" OVG_BIOS_IMAGE_SIZE)
file(SIZE "${OVG_FLASH_IMAGE}" OVG_FLASH_IMAGE_SIZE)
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
