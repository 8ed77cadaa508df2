#!/usr/bin/env bash
# README's main command: install what is missing, build, and run the host on the example scene.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
bash "$root/tools/build.sh" "$root/build"
"$root/build/kfx" simulate "$root/examples/bouncing_crates.json"
