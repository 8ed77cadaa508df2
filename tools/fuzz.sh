#!/usr/bin/env bash
# The file readers' libFuzzer targets (tests/fuzz/readers): built by clang with the sanitizers in their own
# build folder and each run for a given time on its seed corpus, printing the inputs it ran; or the seeds
# made again from the examples through kfx. Needs clang and libomp (Debian: clang, libomp-dev).
#   tools/fuzz.sh run SECONDS [READER...]   each reader (all by default) for SECONDS; build folder build-fuzz
#   tools/fuzz.sh seeds [BUILD_DIR]         tests/fuzz/corpus made again with BUILD_DIR's kfx (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus="$root/tests/fuzz/corpus"
readers=$(cd "$root/tests/fuzz/readers" && ls ./*.cpp | sed 's|^\./||; s|\.cpp$||')

# The examples a reader also takes its seeds from: "READER EXTENSION" lines of tests/fuzz/example_seeds.
exampleSeeds() {
    awk -v reader="$1" '$1 == reader { print $2 }' "$root/tests/fuzz/example_seeds" | while read -r extension; do
        find "$root/examples" -maxdepth 1 -name "*$extension"
    done
}

run() {
    local seconds=${1:?tools/fuzz.sh run SECONDS [READER...]}
    shift
    local chosen=${*:-$readers}
    local build="$root/build-fuzz"
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKFX_FUZZ=ON \
        -DKFX_BUILD_TESTS=OFF -DKFX_BUILD_BENCH=OFF >/dev/null
    local targets=()
    for reader in $chosen; do targets+=(--target "fuzz_$reader"); done
    cmake --build "$build" "${targets[@]}"
    for reader in $chosen; do
        # A corpus of the run's own: the seeds, then what the run finds; the repository's stays as it is.
        local work="$build/corpus/$reader"
        mkdir -p "$work"
        [ -d "$corpus/$reader" ] && cp -n "$corpus/$reader"/* "$work"/ 2>/dev/null || true
        exampleSeeds "$reader" | xargs -r cp -n -t "$work"
        local log="$build/fuzz_$reader.log"
        (cd "$build" && ASAN_OPTIONS=detect_leaks=1 "./fuzz_$reader" -max_total_time="$seconds" \
            -print_final_stats=1 -artifact_prefix="$build/crash_${reader}_" "$work" >"$log" 2>&1) || {
            echo "fuzz: $reader FAILED - see $log"
            tail -n 30 "$log"
            exit 1
        }
        local runs
        runs=$(awk '/stat::number_of_executed_units/ { print $2 }' "$log")
        echo "fuzz: $reader: $runs inputs in $seconds s, corpus $(ls "$work" | wc -l) files"
    done
}

seeds() {
    local kfx="${1:-$root/build}/kfx" scratch
    scratch=$(mktemp -d)
    trap "rm -rf '$scratch'" EXIT
    rm -rf "$corpus"
    mkdir -p "$corpus"/{saved_scene,cache_frame,prt,csv_curve,wav,preset,registry,obj}
    # A small domain with whitewater, stable ids, roles and keys: its saved scene, a cache frame, its PRT
    # files and its preset.
    cat >"$scratch/small.json" <<JSON
{"start": 0, "end": 2,
 "nodes": [{"name": "Domain", "object": {"class": "KestrineFluid", "values": {"maxParticles": 1000}}},
           {"name": "Rock", "mesh": {"type": "box"}}, {"name": "Tap", "mesh": {"type": "sphere"}}],
 "settings": {"wwEnable": true, "stableParticleId": true, "wwMax": 1000, "fillHeight": 0.05, "surfaceMesh": true, "particlesPerVoxel": 1, "showFluidPoints": false, "meshDetail": 0.7,
              "domX": 40, "domY": 40, "domZ": 40},
 "roles": {"colliders": ["Rock"], "emitters": ["Tap"], "substanceSources": [{"substance": 2, "nodes": ["Rock"]}]},
 "settingKeys": [{"setting": "viscosity", "frame": 0, "value": 1}, {"setting": "viscosity", "frame": 9, "value": 5}],
 "actions": [{"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["resolution", 16]},
             {"frame": 0, "press": 2104, "fileDialogs": ["$corpus/preset/small.kfpre"]},
             {"frame": 0, "call": "KestrineFluidEngine.exportSequence", "args": ["$scratch/frame.kes", 0, 0, 1]},
             {"frame": 0, "call": "KestrineFluidEngine.exportSequence", "args": ["$scratch/frame.prt", 0, 0, 0]}]}
JSON
    "$kfx" save "$scratch/small.json" "$corpus/saved_scene/small.kfxscene" >/dev/null
    "$kfx" simulate "$scratch/small.json" --frames 0-0 --out "$scratch/meshes" >/dev/null
    cp "$scratch/frame_0000.kes" "$corpus/cache_frame/"
    cp "$scratch/frame_0000.prt" "$corpus/prt/"
    cp "$scratch/meshes/Domain_0000.obj" "$corpus/obj/"
    # The panel's layout as the editor example keeps it.
    "$kfx" simulate "$root/examples/editor_panel.json" --frames 0-0 --registry "$scratch/registry" \
        --snapshots "$scratch/snapshots" >/dev/null
    cp "$scratch/registry/HKEY_CURRENT_USER.reg" "$corpus/registry/"
    # A mesh as other programs write one: texture and normal indices, negative indices, groups, materials.
    printf '# cube\nmtllib cube.mtl\no Cube\nv -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\nvt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 -1\ng bottom\nusemtl stone\nf 1/1/1 3/3/1 2/2/1\nf -8/1/1 -5/3/1 -6/2/1\ng top\ns 1\nf 5//1 6//1 7//1 8//1\nl 1 2\n' >"$corpus/obj/cube.obj"
    # Curves as a user exports them from a sound editor: one value a row, and rows of several columns.
    printf '0.0\n0.25\n1\n0.5e-1\n\n-0.125\n' >"$corpus/csv_curve/values.csv"
    printf 'time,left,right\n0,0.1,0.2\n0.033,0.4,0.3\n0.067,1.0,0.9\n' >"$corpus/csv_curve/columns.csv"
    # A short WAV of each sample format the reader takes (the drum example is taken from the examples).
    python3 - "$corpus/wav" <<'PY'
import math, struct, sys
for name, fmt, bits, pack in (("pcm16.wav", 1, 16, lambda v: struct.pack("<h", int(v * 32767))),
                              ("float32.wav", 3, 32, lambda v: struct.pack("<f", v)),
                              ("pcm8.wav", 1, 8, lambda v: struct.pack("<B", int(128 + v * 127)))):
    samples = b"".join(pack(math.sin(i * 0.3) * (1 - i / 400)) for i in range(400))
    block = bits // 8
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(samples), b"WAVE", b"fmt ", 16, fmt, 1, 8000,
                         8000 * block, block, bits, b"data", len(samples))
    open(f"{sys.argv[1]}/{name}", "wb").write(header + samples)
PY
    echo "fuzz: seeds written to $corpus"
}

case "${1:-}" in
run) shift; run "$@" ;;
seeds) shift; seeds "$@" ;;
*) sed -n '2,7p' "$0" >&2; exit 2 ;;
esac
