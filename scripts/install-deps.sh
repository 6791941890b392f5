#!/usr/bin/env bash
# Installs the Debian packages the project needs; does nothing when they are
# all present already.
#
#   install-deps.sh          everything: the builds and every test (scripts/test-all.sh)
#   install-deps.sh --main   only what building the native ovgauge needs (scripts/simulate.sh)
set -euo pipefail

# The native ovgauge: compiler, build tools, libudev for the Linux gauge support,
# libsystemd for the sleep and shutdown lock (sd-bus), libcrypto (libssl-dev) for
# the signatures of image files.
main_packages=(cmake ninja-build g++ pkg-config libudev-dev libsystemd-dev libssl-dev)
# The rest of the builds and the tests.
test_packages=(
  xxd
  ccache                              # one compiler cache for the test command's native builds
  clang libclang-rt-14-dev            # sanitizer build and libFuzzer targets
  googletest libbenchmark-dev
  qt6-base-dev fonts-liberation2      # the Linux window (ovgauge-gui) and its fonts
  qt6-wayland weston                  # the window on Wayland, under a headless compositor
  mingw-w64 g++-mingw-w64-x86-64-posix # Windows cross build
  wine wine64 xvfb xauth xdotool x11-utils imagemagick  # Windows tests under Wine
  dpkg-dev file lintian scdoc man-db devscripts  # the Debian package: dpkg-shlibdeps, its checks (hardening-check), the manual page
  librsvg2-bin desktop-file-utils appstream  # the window's package: its icons, desktop entry and AppStream checks
  bash-completion systemd udev        # the completion, unit and udev rule checks
  systemd-journal-remote              # history's tests and benchmark make journal files from export text
  qemu-system-x86 linux-image-amd64 busybox-static cpio python3  # VM stage (tests/vm; also file and udev)
  dbus-daemon at-spi2-core python3-dbus  # VM stage: the window read through the accessibility bus
  systemd-sysv dbus libpam-systemd apt  # VM stage: the systemd guest (systemd as init, the system bus, logind sessions, apt install ./x.deb)
  systemd-journal-remote systemd-container openssl  # the signed-image tests sign with openssl; VM stage: benches sending their journals to a collector (journal-upload, journal-remote), each bench a systemd-nspawn container, their certificates
  stunnel4 curl                       # VM stage: the collector's TLS terminator checking the benches' certificates; uploads without one
)

# The main job takes no recommended packages: fewer to fetch and unpack.
apt_options=()
case ${1:-} in
  --main) packages=("${main_packages[@]}"); apt_options=(--no-install-recommends) ;;
  "") packages=("${main_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [--main]" >&2; exit 2 ;;
esac

if dpkg-query -W -f='${Status}\n' "${packages[@]}" 2>/dev/null | grep -vq 'install ok installed' \
   || [ "$(dpkg-query -W -f='${Status}\n' "${packages[@]}" 2>/dev/null | wc -l)" -ne "${#packages[@]}" ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q "${apt_options[@]}" "${packages[@]}"
fi
