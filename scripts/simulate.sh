#!/usr/bin/env bash
# Builds the tool natively and updates a simulated gauge that needs both
# images, printing what the gauge holds afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux --target ovgauge_simulate
./build/linux/sim/ovgauge_simulate
