#!/usr/bin/env bash
# Builds the command-line updater natively and runs its main job on a
# simulated gauge that needs both images: identification, progress, result.
# Installs only what that build needs, and builds ovgauge alone (the
# "simulate" preset: no tests, no package) in build/simulate.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --main
cmake --preset simulate >/dev/null
cmake --build --preset simulate --target ovgauge
./build/simulate/cli/ovgauge --simulate=needs-update update
