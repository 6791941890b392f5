#!/usr/bin/env bash
# Builds the command-line updater natively and runs its main job on a
# simulated gauge that needs both images: identification, progress, result.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux --target ovgauge
./build/linux/cli/ovgauge --simulate=needs-update update
