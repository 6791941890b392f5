#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when
# they are all present already.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config xxd
  clang libclang-rt-14-dev            # sanitizer build and libFuzzer targets
  googletest libbenchmark-dev
  libudev-dev                         # Linux gauge support
  mingw-w64 g++-mingw-w64-x86-64-posix # Windows cross build
  wine wine64 xvfb xauth xdotool x11-utils imagemagick  # Windows tests under Wine
  dpkg-dev file lintian scdoc man-db devscripts  # the Debian package: dpkg-shlibdeps, its checks (hardening-check), the manual page
  bash-completion systemd udev        # the completion, unit and udev rule checks
  qemu-system-x86 linux-image-amd64 busybox-static cpio python3  # VM stage (tests/vm; also file and udev)
)

if dpkg-query -W -f='${Status}\n' "${packages[@]}" 2>/dev/null | grep -vq 'install ok installed' \
   || [ "$(dpkg-query -W -f='${Status}\n' "${packages[@]}" 2>/dev/null | wc -l)" -ne "${#packages[@]}" ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q "${packages[@]}"
fi
