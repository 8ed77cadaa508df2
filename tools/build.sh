#!/usr/bin/env bash
# Configures and builds one flavour into a build folder.
#   tools/build.sh DIR [extra cmake arguments...]
set -euo pipefail
dir=${1:?usage: tools/build.sh DIR [cmake args...]}
shift
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$dir" --parallel "$(nproc)"
