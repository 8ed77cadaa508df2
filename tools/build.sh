#!/usr/bin/env bash
# Configures and builds one flavour into a build folder: every target, or only those named with --target.
#   tools/build.sh DIR [extra cmake arguments...] [--target NAME...]
# Builds with every core unless CMAKE_BUILD_PARALLEL_LEVEL names how many jobs (a shared or small machine).
set -euo pipefail
dir=${1:?usage: tools/build.sh DIR [cmake args...] [--target NAME...]}
shift
root=$(cd "$(dirname "$0")/.." && pwd)
configure=()
targets=()
while [ $# -gt 0 ]; do
    if [ "$1" = --target ]; then
        targets+=(--target "${2:?--target needs a name}")
        shift 2
    else
        configure+=("$1")
        shift
    fi
done
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "tools/build.sh: CMAKE_BUILD_PARALLEL_LEVEL=$jobs is not a number of jobs (1 or more)" >&2
    exit 2
fi
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${configure[@]}"
cmake --build "$dir" --parallel "$jobs" "${targets[@]}"
