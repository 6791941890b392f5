# Configures and builds the fuzz preset; sourced by run-fuzzers.sh and
# fuzz-campaign.sh from the repository root. Sets "targets" to the fuzz
# targets, read from the list the configure step writes out (the list itself
# is kept in tests/fuzz/CMakeLists.txt).
fuzz_build() {
  local root=$1
  echo "=== fuzz: configure and build"
  # A fresh clone has no build folder yet.
  mkdir -p "$root/build"
  if ! cmake --preset fuzz >"$root/build/fuzz-configure.log" 2>&1; then
    cat "$root/build/fuzz-configure.log"
    echo "fuzz: configure failed"
    return 1
  fi
  if ! cmake --build --preset fuzz; then
    echo "fuzz: build failed"
    return 1
  fi
  mapfile -t targets <"$root/build/fuzz/fuzz-targets.txt"
}
