#!/usr/bin/env bash
# README's test command: install what is missing, build, and run the whole test suite, on every core unless
# CMAKE_BUILD_PARALLEL_LEVEL (the build) and CTEST_PARALLEL_LEVEL (the suites) say how many jobs.
#   tools/run-tests.sh [BUILD_DIR [extra cmake arguments...]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build}
[ $# -gt 0 ] && shift
bash "$root/tools/setup.sh"
bash "$root/tools/build.sh" "$dir" "$@"
ctest --test-dir "$dir" --output-on-failure --parallel "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
