# The window's Debian package, ovgauge-gui: the program (installed by front/qt/ in
# the component "gui"), its desktop entry, AppStream metadata, icons in the
# hicolor theme, manual page and Debian documentation files. It depends on the
# package ovgauge of the same build, whose udev rule gives the user access to
# the gauges. Included by Packaging.cmake where the Qt program is built.
set(_gui "${_pkg}/gui")
set(OVG_GUI_COMPONENT gui)

# The AppStream component's name: reverse DNS of the project's domain. Keep
# it once released: software centres know the program by it.
set(OVG_APP_ID "org.example.ovgauge.gui" CACHE STRING
    "AppStream component ID of the window")
# The desktop entry's name, by which the desktop matches the running window
# to its entry: the program's own, which it also gives the desktop as its
# desktop file name.
set(OVG_DESKTOP_ID ovgauge-gui)
target_compile_definitions(ovgauge-gui PRIVATE OVG_DESKTOP_ID="${OVG_DESKTOP_ID}")
set(OVG_GUI_ICON ovgauge-gui)
# The home page, which also serves the repository's files: the AppStream
# screenshot is the window's in docs/, taken by the layout tests and shown in
# the README.
set(OVG_HOMEPAGE_URL "https://ovgauge.example.org/" CACHE STRING
    "Home page of the project (ending in /), serving the repository's docs/ folder")
set(OVG_GUI_SCREENSHOT docs/screenshot-linux-gauge-identified-192dpi.png)
set(OVG_GUI_SCREENSHOT_URL "${OVG_HOMEPAGE_URL}${OVG_GUI_SCREENSHOT}")
string(TOUPPER "${OVG_RULE_VENDOR_ID}" OVG_MODALIAS_VENDOR)
string(TOUPPER "${OVG_RULE_PRODUCT_ID}" OVG_MODALIAS_PRODUCT)
execute_process(COMMAND date -u +%F -d "@${OVG_SOURCE_DATE_EPOCH}"
                OUTPUT_VARIABLE OVG_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)

set(OVG_DESKTOP_FILE "${_gui}/${OVG_DESKTOP_ID}.desktop")
set(OVG_METAINFO_FILE "${_gui}/${OVG_APP_ID}.metainfo.xml")
configure_file("${_src}/gui/ovgauge-gui.desktop.in" "${OVG_DESKTOP_FILE}" @ONLY)
configure_file("${_src}/gui/ovgauge-gui.metainfo.xml.in" "${OVG_METAINFO_FILE}" @ONLY)
ovg_man_page(ovgauge-gui)

# The PNG icons are drawn from the SVG at build time, so the SVG is the one
# picture to edit. rsvg-convert writes no time chunk: the same SVG gives the
# same bytes.
find_program(OVG_RSVG_CONVERT rsvg-convert)
if(NOT OVG_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert not found: it draws the window's PNG icons; install the Debian package 'librsvg2-bin'")
endif()
set(_svg "${_src}/gui/ovgauge-gui.svg")
set(OVG_GUI_ICON_SIZES 16 32 48 64 128 256)
set(_pngs "")
foreach(_size IN LISTS OVG_GUI_ICON_SIZES)
  set(_png "${_gui}/icons/${_size}x${_size}/${OVG_GUI_ICON}.png")
  add_custom_command(
    OUTPUT "${_png}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${_gui}/icons/${_size}x${_size}"
    COMMAND "${OVG_RSVG_CONVERT}" --width ${_size} --height ${_size} --format png --output "${_png}" "${_svg}"
    DEPENDS "${_svg}"
    COMMENT "Drawing the ${_size} x ${_size} icon"
    VERBATIM)
  list(APPEND _pngs "${_png}")
  install(FILES "${_png}" DESTINATION share/icons/hicolor/${_size}x${_size}/apps COMPONENT gui)
endforeach()
add_custom_target(ovgauge_gui_files ALL DEPENDS ${_pngs} "${_pkg}/ovgauge-gui.1.gz")
set(OVG_GUI_PACKAGE_DEPENDS ovgauge-gui ovgauge_gui_files)

install(FILES "${_svg}" DESTINATION share/icons/hicolor/scalable/apps RENAME ${OVG_GUI_ICON}.svg COMPONENT gui)
install(FILES "${OVG_DESKTOP_FILE}" DESTINATION share/applications COMPONENT gui)
install(FILES "${OVG_METAINFO_FILE}" DESTINATION share/metainfo COMPONENT gui)
install(FILES "${_pkg}/ovgauge-gui.1.gz" DESTINATION share/man/man1 COMPONENT gui)
install(FILES "${_pkg}/copyright" "${_pkg}/changelog.Debian.gz" DESTINATION share/doc/ovgauge-gui COMPONENT gui)
install(FILES "${_src}/gui/lintian-overrides" DESTINATION share/lintian/overrides RENAME ovgauge-gui COMPONENT gui)

set(CPACK_DEBIAN_GUI_PACKAGE_NAME ovgauge-gui)
set(CPACK_DEBIAN_GUI_PACKAGE_SOURCE ovgauge)
# The udev rule and the group the window's access hint names come with the
# command-line tool's package of the same build; the window's texts are laid
# out for the metrics of the fonts it asks for in place of the Windows ones.
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "ovgauge (= ${OVG_DEB_VERSION}), fonts-liberation2, fonts-dejavu-core")
# Qt's Wayland platform lets the window start natively on a Wayland session;
# without it the window goes through the session's X server, where there is one.
set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_GUI_DESCRIPTION "window to update Orvane-Gauge USB display gauges
OVGauge Update brings the Orvane-Gauge display gauge up to date: plug the
gauge in and press START UPDATE. The window lists the gauges connected over
USB by their serial numbers, shows their boot-loader, BIOS and database
versions, writes the firmware images a gauge needs and sets its clock and
display contrast.
.
The package puts the window into the desktop's application menu; the access
to the gauges comes with the package ovgauge.")
