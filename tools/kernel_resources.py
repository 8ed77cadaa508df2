#!/usr/bin/env python3
"""Reads every kernel's resources for sm_86 from a CUDA-flavour binary, prints them and checks the budget.

ptxas compiles each object's compute_86 PTX (the `__nv_relfatbin` images, as the build compiled them) for
sm_86 as nvcc does and reports, per kernel, its registers, stack frame and spill stores and loads. Fails on
any spill, on a stack frame over 512 bytes, and on more than 64 registers in a kernel of the substep or the
mesher (sources under solver/ and surface/) unless the table below lists it, with its own limit.

  kernel_resources.py BINARY --sources LIST [--jobs N]

Why: at 64 registers a multiprocessor of compute capability 8.6 keeps 32 of its 48 warps resident, enough to
hide the memory latency the passes live on; a spill or a large stack frame is local-memory traffic on
passes that already move the most bytes.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from fatbin_kernels import KIND_PTX, binary_images, kernel_name  # noqa: E402

ARCH = 86
MAX_STACK_BYTES = 512
MAX_REGISTERS = 64
BUDGETED_FOLDERS = ("solver/", "surface/")

# Kernels of the substep and the mesher that may use more than 64 registers: the most each may use, and why
# its arithmetic needs them.
REGISTER_EXCEPTIONS = {
    "kG2P": (96, "one particle's whole update (g2p.cuh): its grid sample with the gradient for APIC and the "
                 "deformation, heat, the plastic flow and the collision walk keep some ninety values live; "
                 "held to 96 with __maxnreg__, under which it spills nothing"),
    "kNbClassify": (96, "a cell's classification may reseed it: each new particle's position from three "
                        "hashes, its velocity sampled trilinearly from the three face arrays, its heat, "
                        "material and cluster flags, written to every channel of the pool"),
    "kNbRefillEdge": (96, "the same reseeding of a band edge cell, with the ballast of the cell below it"),
    "kSfColumnOfParticle": (96, "a particle's anisotropic kernel placed in its column: the footprint's two "
                                "3 x 3 quadratic forms, its reach along y and z and the record written out"),
    "kSfGatherRows": (96, "a row group's gather of the column splats: a splat's footprint quadratic forms "
                          "and centre live with the row spans and the position and attribute sums"),
    "kSfSplat": (96, "a particle's anisotropic kernel walked layer by layer and row by row: the footprint's "
                     "forms, the spans and the weight, position and attribute sums of every node"),
    "kSpSplat": (96, "the same splat into the active bricks, with each node's brick address"),
}


def resources(ptx_file):
    """Kernel symbol -> (registers, stack frame, spill stores, spill loads) of one PTX file for sm_86."""
    result = subprocess.run(["ptxas", "-arch=sm_%d" % ARCH, "-m64", "--compile-only", "-v", str(ptx_file),
                             "-o", os.devnull], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError("ptxas failed on %s:\n%s" % (ptx_file.name, result.stderr))
    found, kernel, frame = {}, None, None
    for line in result.stderr.splitlines():
        entry = re.search(r"Compiling entry function '(\S+)' for 'sm_\d+'", line)
        if entry:
            kernel, frame = entry.group(1), None
            continue
        properties = re.search(r"(\d+) bytes stack frame, (\d+) bytes spill stores, (\d+) bytes spill loads",
                               line)
        if properties and kernel:
            frame = tuple(int(v) for v in properties.groups())
            continue
        used = re.search(r"Used (\d+) registers", line)
        if used and kernel and frame:
            found[kernel] = (int(used.group(1)),) + frame
            kernel = None
    return found


def kernel_sources(list_file, root):
    """Kernel name -> the source defining it, relative to the repository root."""
    defined = {}
    for line in list_file.read_text().splitlines():
        path = Path(line.strip())
        if not line.strip():
            continue
        text = path.read_text()
        relative = os.path.relpath(path, root)
        for name in re.findall(r"__global__\s+void\s+(?:__\w+__\s*\([^)]*\)\s*)*(\w+)\s*\(", text):
            defined[name] = relative
    return defined


def problems_of(name, source, used):
    registers, stack, stores, loads = used
    problems = []
    if stores or loads:
        problems.append("spills (%d B stored, %d B loaded)" % (stores, loads))
    if stack > MAX_STACK_BYTES:
        problems.append("stack frame %d B over %d B" % (stack, MAX_STACK_BYTES))
    if source and source.startswith(BUDGETED_FOLDERS):
        limit = REGISTER_EXCEPTIONS.get(name, (MAX_REGISTERS, ""))[0]
        if registers > limit:
            problems.append("%d registers over %d" % (registers, limit))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", type=Path)
    parser.add_argument("--sources", type=Path, required=True, help="file listing the binary's sources")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    args = parser.parse_args()
    root = Path(__file__).resolve().parent.parent
    images = [i for i in binary_images(args.binary) if i.kind == KIND_PTX and i.arch == ARCH and
              i.section == "__nv_relfatbin"]
    if not images:
        print("%s: no compute_%d PTX of its objects" % (args.binary.name, ARCH))
        return 1
    sources = kernel_sources(args.sources, root)
    table = {}
    with tempfile.TemporaryDirectory() as folder:
        files = []
        for n, image in enumerate(images):
            files.append(Path(folder) / ("object%d.ptx" % n))
            files[-1].write_bytes(image.payload.rstrip(b"\0"))
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            for found in pool.map(resources, files):
                for symbol, used in found.items():
                    namespace, name = kernel_name(symbol)
                    if namespace == "FluidCuda":
                        table[name] = max(table.get(name, used), used)
    failures = 0
    print("%-30s %9s %7s %13s  %s" % ("kernel", "registers", "stack", "spill st/ld", "source"))
    for name, used in sorted(table.items(), key=lambda item: (-item[1][0], -item[1][1], item[0])):
        source = sources.get(name, "")
        problems = problems_of(name, source, used)
        failures += bool(problems)
        print("%-30s %9d %5d B %6d/%-6d  %s%s" % ((name,) + used + (source,) +
                                                 (("  FAIL: " + "; ".join(problems)) if problems else "",)))
    for name, (limit, reason) in sorted(REGISTER_EXCEPTIONS.items()):
        print("exception: %s may use %d registers: %s" % (name, limit, reason))
    stale = sorted(set(REGISTER_EXCEPTIONS) - set(table))
    for name in stale:
        print("FAIL: the exception for %s names no kernel of this binary" % name)
    print("%s: %d kernels for sm_%d, %d over budget" % (args.binary.name, len(table), ARCH, failures))
    return 1 if failures or stale else 0


if __name__ == "__main__":
    sys.exit(main())
