#!/usr/bin/env bash
# CI: every binary of a CUDA-flavour build that carries device code holds machine code for each promised
# architecture and PTX for a future card, each with every kernel its sources define; and the plug-in's
# kernels keep within their registers, stack and spill budget on sm_86 (tools/kernel_resources.py).
#   tools/check-fatbin.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: tools/check-fatbin.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/.." && pwd)

# The promise: machine code for compute capability 8.6 (runs on 8.6 to 8.9), 9.0, 10.x and 12.x; PTX
# from 8.6 on for every other card from 8.6 up.
promise=(--sm 86 --sm 90 --sm 100 --sm 120 --ptx 86)

status=0
shopt -s nullglob
for binary in "$build"/*.dlo "$build"/*.dlt "$build"/*.so "$build"/kfx; do
    sources=()
    [[ -f "$binary.sources" ]] && sources=(--sources "$binary.sources")
    python3 "$root/tools/fatbin_kernels.py" "$binary" "${sources[@]}" "${promise[@]}" || status=1
done
python3 "$root/tools/kernel_resources.py" "$build/KestrineFluid.dlo" --sources "$build/KestrineFluid.dlo.sources" ||
    status=1
exit $status
