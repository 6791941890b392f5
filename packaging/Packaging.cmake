# The Debian packages, made by CPack's DEB generator from the same install
# rules as "cmake --install". ovgauge: the program, the udev rule, the manual
# page, the bash completion, the service bench's systemd unit, the journal's
# message catalog and the Debian documentation files; ovgauge-gui (where Qt is found): the window with its
# desktop entry, AppStream metadata, icons and manual page. dpkg-shlibdeps
# computes the library dependencies from the built binaries. Build them with
# "cmake --build build/linux --target deb".
if(NOT OVG_BUILD_PACKAGE OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR CMAKE_CROSSCOMPILING
   OR OVG_SANITIZE OR OVG_FUZZ)
  return()
endif()

set(OVG_DEB_RELEASE 1)
set(OVG_DEB_VERSION "${PROJECT_VERSION}-${OVG_DEB_RELEASE}")
set(OVG_DEB_MAINTAINER "OVGauge Update developers <ovgauge@example.org>" CACHE STRING
    "Maintainer of the Debian package: name <address>")
# adduser --group makes the user's group of the same name: the group the udev
# rule gives the gauges to.
set(OVG_SERVICE_USER "${OVG_GAUGE_GROUP}")

# The changelog and the manual page carry the build's one date
# (OVG_SOURCE_DATE_EPOCH, cmake/OvgReproducible.cmake).
execute_process(COMMAND date -u -R -d "@${OVG_SOURCE_DATE_EPOCH}"
                OUTPUT_VARIABLE OVG_DEB_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)

set(_pkg "${CMAKE_BINARY_DIR}/packaging")
set(_src "${CMAKE_CURRENT_LIST_DIR}")

# What the manual page and the service's stop time-out say of the program
# is read from its source: the wait for a gauge's restart after an update
# and (from the image check tool) the block and page sizes an update writes.
# (The manual page's option ranges are checked against the option table by
# ovgauge's own tests.)
ovg_source_constant(_return_wait app/GaugeRun.h kReturnWait)
if(NOT _return_wait MATCHES "^std::chrono::seconds\\(([0-9]+)\\)$")
  message(FATAL_ERROR "app/GaugeRun.h: kReturnWait is ${_return_wait}, not std::chrono::seconds(N)")
endif()
set(OVG_RETURN_WAIT_SECONDS "${CMAKE_MATCH_1}")
ovg_read_image_facts("${OVG_IMAGE_CHECK}" OVG_IMAGE)
# The trust store of image signatures: the manual page names it, the
# postinst makes it and a purge removes it when empty.
ovg_source_constant(_ovg_trust_store signing/linux/TrustStoreFolder.h kTrustStoreFolder)
string(REGEX REPLACE "^\"(.*)\"$" "\\1" OVG_TRUST_STORE "${_ovg_trust_store}")

# Manual pages: scdoc sources, gzip -9n as Debian wants them. The sources
# name the gauge IDs and the group as @-variables, filled in from the udev
# rule's.
find_program(OVG_SCDOC scdoc)
if(NOT OVG_SCDOC)
  message(FATAL_ERROR "scdoc not found: it makes the manual page ovgauge(1); install the Debian package 'scdoc'")
endif()
# ovg_man_page(NAME): makes ${_pkg}/NAME.1.gz from docs/NAME.1.scd.
function(ovg_man_page name)
  set(page "${_pkg}/${name}.1")
  configure_file("${PROJECT_SOURCE_DIR}/docs/${name}.1.scd" "${page}.scd" @ONLY)
  add_custom_command(
    OUTPUT "${page}" "${page}.gz"
    COMMAND "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=${OVG_SOURCE_DATE_EPOCH}
            sh -c "\"$1\" < \"$2\" > \"$3\"" sh "${OVG_SCDOC}" "${page}.scd" "${page}"
    COMMAND gzip -9nkf "${page}"
    DEPENDS "${page}.scd"
    COMMENT "Generating the manual page ${name}(1)"
    VERBATIM)
endfunction()
set(OVG_MAN_PAGE "${_pkg}/ovgauge.1")
ovg_man_page(ovgauge)

configure_file("${_src}/changelog.in" "${_pkg}/changelog.Debian" @ONLY)
add_custom_command(
  OUTPUT "${_pkg}/changelog.Debian.gz"
  COMMAND gzip -9nkf "${_pkg}/changelog.Debian"
  DEPENDS "${_pkg}/changelog.Debian"
  VERBATIM)
# The page for workshops with several benches and one collector, compressed
# as Debian wants documents in /usr/share/doc longer than 4 kB; its example
# configuration files beside it, as they are (in effect only once copied to
# /etc).
add_custom_command(
  OUTPUT "${_pkg}/benches.md.gz"
  COMMAND gzip -9nc "${PROJECT_SOURCE_DIR}/docs/benches.md" > "${_pkg}/benches.md.gz"
  DEPENDS "${PROJECT_SOURCE_DIR}/docs/benches.md"
  VERBATIM)
# The page on signed image files, for the workshop that installs keys.
add_custom_command(
  OUTPUT "${_pkg}/signed-images.md.gz"
  COMMAND gzip -9nc "${PROJECT_SOURCE_DIR}/docs/signed-images.md" > "${_pkg}/signed-images.md.gz"
  DEPENDS "${PROJECT_SOURCE_DIR}/docs/signed-images.md"
  VERBATIM)
add_custom_target(ovgauge_docs ALL DEPENDS "${OVG_MAN_PAGE}.gz" "${_pkg}/changelog.Debian.gz" "${_pkg}/benches.md.gz"
                                           "${_pkg}/signed-images.md.gz")
add_dependencies(shipped ovgauge_docs)

# The licence's text from LICENSE, as the copyright file's format wants it:
# each line indented by one space, an empty line written as " .".
string(REPLACE "\n\n" "\n.\n" OVG_DEB_LICENSE_TEXT "${OVG_LICENSE_TEXT}")
string(REPLACE "\n" "\n " OVG_DEB_LICENSE_TEXT " ${OVG_DEB_LICENSE_TEXT}")
configure_file("${_src}/copyright.in" "${_pkg}/copyright" @ONLY)
configure_file("${_src}/postinst.in" "${_pkg}/control/postinst" @ONLY)
configure_file("${_src}/prerm" "${_pkg}/control/prerm" COPYONLY)
configure_file("${_src}/postrm.in" "${_pkg}/control/postrm" @ONLY)

install(FILES "${OVG_MAN_PAGE}.gz" DESTINATION share/man/man1)
install(FILES "${_src}/ovgauge.bash-completion" DESTINATION share/bash-completion/completions RENAME ovgauge)
install(FILES "${_pkg}/copyright" "${_pkg}/changelog.Debian.gz" "${_pkg}/benches.md.gz" "${_pkg}/signed-images.md.gz"
        DESTINATION share/doc/ovgauge)
install(FILES "${_src}/examples/journal-remote.conf" "${_src}/examples/systemd-journal-remote.service.conf"
              "${_src}/examples/systemd-journal-remote.socket.conf"
              "${_src}/examples/stunnel-journal-remote.conf" "${_src}/examples/workshop-ca.cnf"
              "${_src}/examples/journal-upload.conf" "${_src}/examples/systemd-journal-upload.service.conf"
        DESTINATION share/doc/ovgauge/examples)
install(FILES "${_src}/lintian-overrides" DESTINATION share/lintian/overrides RENAME ovgauge)
# How long the service bench's stop waits for the updates in progress: the
# longest update writes every block of both carried images. A gauge's time
# per block has not been measured on real gauges; OVG_WATCH_BLOCK_MS is a
# generous bound for a full-speed gauge that shares its bus, and a bench can
# set its own. Then the wait for the gauge's restart and a margin of 30 s for
# identification, clock and contrast.
set(OVG_WATCH_BLOCK_MS 100 CACHE STRING "Longest time a gauge takes per block or page, for the service's stop time-out")
math(EXPR OVG_WATCH_BLOCKS "(${OVG_BIOS_IMAGE_SIZE} + ${OVG_IMAGE_BIOS_BLOCK_SIZE} - 1) / ${OVG_IMAGE_BIOS_BLOCK_SIZE}
                           + (${OVG_FLASH_IMAGE_SIZE} + ${OVG_IMAGE_FLASH_PAGE_SIZE} - 1) / ${OVG_IMAGE_FLASH_PAGE_SIZE}")
math(EXPR OVG_WATCH_STOP_SECONDS "(${OVG_WATCH_BLOCKS} * ${OVG_WATCH_BLOCK_MS} + 999) / 1000 + ${OVG_RETURN_WAIT_SECONDS} + 30")
# The folder the Linux binding locks gauges in by their serial numbers, read
# from the binding itself: the sandboxed service must be able to write there.
ovg_source_constant(_ovg_lock_folder hid/linux/LinuxHidPlatform.h kGaugeLockFolder)
string(REGEX REPLACE "^\"(.*)\"$" "\\1" OVG_GAUGE_LOCK_FOLDER "${_ovg_lock_folder}")
# The exit status of a refusal at the start, which the service does not retry.
ovg_source_constant(OVG_EXIT_USAGE front/cli/CommandExecution.h kExitUsage)
# The unit names the program by its installed path, known only at install
# time (/usr for the package, /usr/local for a plain "cmake --install").
install(CODE "
  set(OVG_WATCH_BLOCKS \"${OVG_WATCH_BLOCKS}\")
  set(OVG_WATCH_BLOCK_MS \"${OVG_WATCH_BLOCK_MS}\")
  set(OVG_WATCH_STOP_SECONDS \"${OVG_WATCH_STOP_SECONDS}\")
  set(OVG_INSTALL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/bin\")
  set(OVG_SERVICE_USER \"${OVG_SERVICE_USER}\")
  set(OVG_GAUGE_GROUP \"${OVG_GAUGE_GROUP}\")
  set(OVG_GAUGE_LOCK_FOLDER \"${OVG_GAUGE_LOCK_FOLDER}\")
  set(OVG_EXIT_USAGE \"${OVG_EXIT_USAGE}\")
  configure_file(\"${_src}/ovgauge-watch.service.in\" \"${_pkg}/ovgauge-watch.service\" @ONLY)")
install(FILES "${_pkg}/ovgauge-watch.service" DESTINATION lib/systemd/system)
# The journal's explanation of each kind of record, where journalctl
# --update-catalog finds it. Debian's systemd package watches that folder
# (a dpkg file trigger) and updates the catalog's database whenever a
# package adds or removes a file there, in another root (DPKG_ROOT) too: our
# maintainer scripts need not, and a second update would only repeat it.
add_custom_command(
  OUTPUT "${_pkg}/ovgauge.catalog"
  COMMAND ovg_make_journal_catalog "${_src}/ovgauge.catalog.in" "${_pkg}/ovgauge.catalog"
  DEPENDS ovg_make_journal_catalog "${_src}/ovgauge.catalog.in"
  COMMENT "Generating the journal's message catalog"
  VERBATIM)
add_custom_target(ovgauge_catalog ALL DEPENDS "${_pkg}/ovgauge.catalog")
add_dependencies(shipped ovgauge_catalog)
install(FILES "${_pkg}/ovgauge.catalog" DESTINATION lib/systemd/catalog)
# The service bench's user may hold off sleep and shutdown while it writes.
configure_file("${_src}/ovgauge-inhibit.rules.in" "${_pkg}/60-ovgauge-inhibit.rules" @ONLY)
install(FILES "${_pkg}/60-ovgauge-inhibit.rules" DESTINATION share/polkit-1/rules.d)

# The window's package, ovgauge-gui, where the Qt program is built.
if(TARGET ovgauge-gui)
  include("${_src}/gui/GuiPackaging.cmake")
endif()

# One package per install component: "cli" (every install rule that names
# no component) is ovgauge, "gui" ovgauge-gui. Settings of one package only
# are set per component, as CPack takes the general ones for every package.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli ${OVG_GUI_COMPONENT})
set(CPACK_PACKAGE_NAME ovgauge)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The installed programs are stripped; their debug information goes into a
# package of its own beside each package (<name>-dbgsym_*.ddeb, found by
# build ID under /usr/lib/debug/.build-id), as Debian's own packages do.
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_PACKAGE_CONTACT "${OVG_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${OVG_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${OVG_DEB_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_CLI_PACKAGE_NAME ovgauge)
# The postinst creates the service bench's user with adduser; everything
# else is computed from the binary.
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS adduser)
set(CPACK_DEBIAN_CLI_PACKAGE_SUGGESTS jq)
set(CPACK_DEBIAN_CLI_DESCRIPTION "command-line updater for Orvane-Gauge USB display gauges
ovgauge lists the Orvane-Gauge display gauges connected over USB by their
serial numbers, shows their boot-loader, BIOS and database versions, writes
the firmware images a gauge needs and sets its clock and display contrast.
.
The package gives the user at the machine access to the gauges through a
udev rule, and carries a systemd unit for an unattended service bench that
updates every gauge as it is plugged in (installed disabled).")
set(CPACK_DEBIAN_CLI_PACKAGE_CONTROL_EXTRA "${_pkg}/control/postinst;${_pkg}/control/prerm;${_pkg}/control/postrm")
include(CPack)

# The packages of every shipped program, reproducibly (make-packages.sh).
add_custom_target(deb
  COMMAND "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=${OVG_SOURCE_DATE_EPOCH}
          bash "${_src}/make-packages.sh" "${CMAKE_CPACK_COMMAND}" "${CMAKE_BINARY_DIR}/CPackConfig.cmake"
          "${CPACK_PACKAGE_DIRECTORY}"
  WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
  DEPENDS shipped ${OVG_GUI_PACKAGE_DEPENDS}
  COMMENT "Building the Debian packages"
  VERBATIM)

if(OVG_BUILD_TESTS)
  add_subdirectory("${PROJECT_SOURCE_DIR}/tests/packaging" "${CMAKE_BINARY_DIR}/tests/packaging")
endif()
