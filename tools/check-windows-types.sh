#!/usr/bin/env bash
# Compiles every plug-in source for the Windows type model (wchar_t text, LLP64 integers) with the MinGW-w64
# cross compiler against our stand-in headers, unoptimised: code that assumes Linux's char16_t or 32-bit
# DWORD/LONG fails here. Then each plug-in's module-definition file against the names its sources export,
# linked by the same tools so that the ordinals it promises are the DLL's (tools/module_exports.py). Prints
# each failing file's errors; exits non-zero if any file or definition fails.
#   tools/check-windows-types.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# The win32-threads variant of the cross compiler lacks std::thread and std::mutex.
cxx=${KFX_WINDOWS_CXX:-x86_64-w64-mingw32-g++-posix}
command -v "$cxx" >/dev/null || { echo "check-windows-types: $cxx not found (run tools/setup.sh)" >&2; exit 2; }

# Every subsystem folder of the two plug-in libraries and their subfolders, whichever exist: a folder added
# later is covered without a change here. Include paths and definitions are those CMake gives the plug-in objects.
folders=(solver object surface particles whitewater editor io foam fxmap resources settings plugin)
# A printf conversion that fits Linux's DWORD but not Windows' unsigned long is an error here.
flags=(-std=c++20 -O0 -Wall -Wextra -Wno-unused-parameter -Werror=format -DKFX_MAX_VERSION=2024
       -I. -Iplatform/max/include -Iplatform/max -Iplatform/win32/include -Iplatform/win32)

shopt -s nullglob globstar
files=()
for folder in "${folders[@]}"; do
    files+=("$folder"/**/*.cpp "$folder"/**/*.cu)
done
[ ${#files[@]} -gt 0 ] || { echo "check-windows-types: no sources found" >&2; exit 2; }

# Each file compiles to an object that is thrown away: unlike a syntax-only pass, a compile a compiler cache
# can keep, so that a machine that keeps its cache checks again only what changed (its warnings kept too).
launcher=()
command -v ccache >/dev/null && launcher=(ccache)
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
export cxx log
printf '%s\n' "${files[@]}" |
    xargs -P "$(nproc)" -I{} bash -c '
        file=$1; shift
        language=(); [[ $file == *.cu ]] && language=(-x c++)
        out="$log/$(echo "$file" | tr / _).err"
        "$@" "${language[@]}" -c "$file" -o "${out%.err}.o" >"$out" 2>&1 || echo "$file" >"$out.failed"
    ' _ {} "${launcher[@]}" "$cxx" "${flags[@]}" || true

failed=0
for file in "${files[@]}"; do
    out="$log/$(echo "$file" | tr / _).err"
    if [ -e "$out.failed" ]; then
        echo "--- $file"
        cat "$out"
        failed=$((failed + 1))
    fi
done
echo "check-windows-types: ${#files[@]} files, $failed failed"

# The map library is fxmap alone; the fluid library is every other folder.
fluid_folders=()
for folder in "${folders[@]}"; do
    [ "$folder" = fxmap ] || fluid_folders+=("$folder")
done
definitions=0
python3 tools/module_exports.py object/scene/KestrineFluid.def "${fluid_folders[@]}" || definitions=1
python3 tools/module_exports.py fxmap/KestrineFXMap.def fxmap || definitions=1
[ $failed -eq 0 ] && [ $definitions -eq 0 ]
