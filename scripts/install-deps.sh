#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when
# they are all present already.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config xxd
  clang libclang-rt-14-dev            # sanitizer build and libFuzzer targets
  googletest libbenchmark-dev
  libudev-dev                         # Linux gauge support
  qt6-base-dev fonts-liberation2      # the Linux window (ovgauge-gui) and its fonts
  mingw-w64 g++-mingw-w64-x86-64-posix # Windows cross build
  wine wine64 xvfb xauth xdotool x11-utils imagemagick  # Windows tests under Wine
  dpkg-dev file lintian scdoc man-db  # the Debian package: dpkg-shlibdeps, its checks, the manual page
  librsvg2-bin desktop-file-utils appstream  # the window's package: its icons, desktop entry and AppStream checks
  bash-completion systemd udev        # the completion, unit and udev rule checks
  qemu-system-x86 linux-image-amd64 busybox-static cpio python3  # VM stage (tests/vm; also file and udev)
  dbus-daemon at-spi2-core python3-dbus  # VM stage: the window read through the accessibility bus
)

if dpkg-query -W -f='${Status}\n' "${packages[@]}" 2>/dev/null | grep -vq 'install ok installed' \
   || [ "$(dpkg-query -W -f='${Status}\n' "${packages[@]}" 2>/dev/null | wc -l)" -ne "${#packages[@]}" ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q "${packages[@]}"
fi
