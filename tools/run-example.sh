#!/usr/bin/env bash
# README's main command: install what is missing, build the host and the plug-ins it loads (the suites are
# left to the test command), and run the host on the wave-tank example, which leaves one OBJ mesh and one
# preview picture per frame in out/wave_tank.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
bash "$root/tools/build.sh" "$root/build" --target kfx --target KestrineFluid --target KestrineFXMap
"$root/build/kfx" simulate "$root/examples/wave_tank.json" --out "$root/out/wave_tank" --preview
echo "meshes:   $root/out/wave_tank/WaveTank_NNNN.obj"
echo "pictures: $root/out/wave_tank/preview_NNNN.png"
