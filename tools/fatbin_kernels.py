#!/usr/bin/env python3
"""Reads the CUDA fat binaries inside an ELF binary and lists or checks their device code images.

Lists every image (PTX or machine code, its architecture, its kernels) and, given the sources the binary
is built from and the promised architectures, fails unless machine code for each promised architecture and
PTX for each promised virtual architecture are there, each with every kernel the sources define.
Standard library only: the toolkit here has no cuobjdump.

  fatbin_kernels.py BINARY [--sources LIST] [--sm ARCH]... [--ptx ARCH]...

LIST names one source file a line (CMake writes BINARY.sources beside each plug-in).

Where the images are: `.nv_fatbin` holds the fat binaries the runtime registers as they are (with
relocatable device code, the device-linked image: machine code only); `__nv_relfatbin` holds each
relocatable object's own fat binary, whose PTX the runtime JIT-links for a card the linked image lacks.
"""
import argparse
import re
import struct
import sys
from pathlib import Path

FATBIN_MAGIC = 0xBA55ED50
KIND_PTX, KIND_ELF = 1, 2
# Entry flags the toolkit sets on compressed payloads (LZ4, zstd).
COMPRESSED_FLAGS = 0x2000 | 0x8000
FAT_SECTIONS = (".nv_fatbin", "__nv_relfatbin")
STT_FUNC = 2
STO_CUDA_ENTRY = 0x10


class Image:
    def __init__(self, section, kind, arch, kernels, payload):
        self.section, self.kind, self.arch, self.kernels = section, kind, arch, kernels
        self.payload = payload


def elf_sections(data):
    """Name -> (offset, size) of the sections of a little-endian ELF64 file."""
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        raise ValueError("not a little-endian ELF64 file")
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)
    headers = [struct.unpack_from("<IIQQQQIIQQ", data, shoff + i * shentsize) for i in range(shnum)]
    names_at = headers[shstrndx][4]

    def name(offset):
        start = names_at + offset
        return data[start:data.index(b"\0", start)].decode()

    return {name(h[0]): (h[4], h[5]) for h in headers}, headers


def cubin_kernels(cubin):
    """Names of the kernel entry points in a cubin's symbol table."""
    _, headers = elf_sections(cubin)
    kernels = set()
    for h in headers:
        if h[1] != 2:  # SHT_SYMTAB
            continue
        strings_at = headers[h[6]][4]
        for at in range(h[4], h[4] + h[5], 24):
            name_offset, info, other = struct.unpack_from("<IBB", cubin, at)
            if info & 0xF == STT_FUNC and other & STO_CUDA_ENTRY:
                start = strings_at + name_offset
                kernels.add(cubin[start:cubin.index(b"\0", start)].decode())
    return kernels


def ptx_kernels(ptx):
    return set(re.findall(r"\.entry\s+([\w$]+)\s*\(", ptx))


def fatbin_images(section, blob):
    """The images of the fat binaries laid one after another in `blob`."""
    images, at = [], 0
    while at + 16 <= len(blob):
        magic, _, header_size, body_size = struct.unpack_from("<IHHQ", blob, at)
        if magic != FATBIN_MAGIC:
            if any(blob[at:at + 16]):
                raise ValueError("%s: no fat binary header at offset %d" % (section, at))
            at += 8  # alignment padding between fat binaries
            continue
        entry, end = at + header_size, at + header_size + body_size
        while entry < end:
            kind, _, entry_size, payload_size = struct.unpack_from("<HHIQ", blob, entry)
            arch, = struct.unpack_from("<I", blob, entry + 28)
            flags, = struct.unpack_from("<Q", blob, entry + 40)
            payload = blob[entry + entry_size:entry + entry_size + payload_size]
            if flags & COMPRESSED_FLAGS:
                raise ValueError("%s: compressed image (arch %d): build with nvcc --no-compress" %
                                 (section, arch))
            if kind == KIND_PTX:
                kernels = ptx_kernels(payload.rstrip(b"\0").decode())
            elif kind == KIND_ELF:
                kernels = cubin_kernels(payload)
            else:
                raise ValueError("%s: image of unknown kind %d" % (section, kind))
            images.append(Image(section, kind, arch, kernels, payload))
            entry += entry_size + payload_size
        at = end
    return images


def binary_images(path):
    data = path.read_bytes()
    sections, _ = elf_sections(data)
    images = []
    for name in FAT_SECTIONS:
        if name in sections:
            offset, size = sections[name]
            images += fatbin_images(name, data[offset:offset + size])
    return images


def kernel_name(symbol):
    """`_ZN9FluidCuda5kP2GE...` -> ("FluidCuda", "kP2G"); anything else -> (None, symbol)."""
    if not symbol.startswith("_ZN"):
        return None, symbol
    parts, at = [], 3
    while at < len(symbol) and symbol[at].isdigit():
        digits = re.match(r"\d+", symbol[at:]).group()
        at += len(digits)
        parts.append(symbol[at:at + int(digits)])
        at += int(digits)
    parts = [p for p in parts if not p.startswith("_GLOBAL__N")]
    return (parts[0], parts[-1]) if len(parts) >= 2 else (None, symbol)


def source_kernels(list_file):
    """Kernels the listed sources define (`__global__ void name(`, maybe after `__launch_bounds__(...)`)."""
    kernels = set()
    for line in list_file.read_text().splitlines():
        if line.strip():
            text = Path(line.strip()).read_text()
            kernels |= set(re.findall(r"__global__\s+void\s+(?:__\w+__\s*\([^)]*\)\s*)*(\w+)\s*\(", text))
    return kernels


def summary(images):
    """(section, kind, arch) -> (image count, distinct kernels), in the order the images come."""
    groups = {}
    for image in images:
        count, kernels = groups.get((image.section, image.kind, image.arch), (0, set()))
        groups[(image.section, image.kind, image.arch)] = (count + 1, kernels | image.kernels)
    return {key: (count, len(kernels)) for key, (count, kernels) in groups.items()}


def check(images, expected, promised_sm, promised_ptx):
    """Messages for each promise the images break; empty when all hold."""
    failures = []
    linked = [i for i in images if i.section == ".nv_fatbin"]
    wanted = [(KIND_ELF, arch, linked, "machine code sm_%d" % arch) for arch in promised_sm]
    wanted += [(KIND_PTX, arch, images, "PTX compute_%d" % arch) for arch in promised_ptx]
    for kind, arch, pool, what in wanted:
        matching = [i for i in pool if i.kind == kind and i.arch == arch]
        if not matching:
            failures.append("no %s" % what)
            continue
        found = {kernel_name(k)[1] for i in matching for k in i.kernels if kernel_name(k)[0] == "FluidCuda"}
        for kernel in sorted(expected - found):
            failures.append("%s lacks kernel FluidCuda::%s" % (what, kernel))
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", type=Path)
    parser.add_argument("--sources", type=Path, help="file listing the sources the binary is built from")
    parser.add_argument("--sm", type=int, action="append", default=[], help="promised machine code")
    parser.add_argument("--ptx", type=int, action="append", default=[], help="promised PTX")
    args = parser.parse_args()
    try:
        images = binary_images(args.binary)
        expected = source_kernels(args.sources) if args.sources else set()
    except (OSError, ValueError, IndexError, UnicodeDecodeError, struct.error) as error:
        print("%s: unreadable: %s" % (args.binary.name, error))
        return 1
    if not images and not expected:
        print("%s: no device code" % args.binary.name)
        return 0
    for key, group in summary(images).items():
        section, kind, arch = key
        what = "PTX compute_%d" % arch if kind == KIND_PTX else "machine code sm_%d" % arch
        print("%s: %-15s %-20s %3d images, %3d kernels" % (args.binary.name, section, what, *group))
    if not args.sources:
        failures = ["carries device code but no list of its sources"]
    elif not expected:
        failures = ["carries device code but its sources define no kernel"]
    else:
        failures = check(images, expected, args.sm, args.ptx)
    for failure in failures:
        print("%s: FAIL: %s" % (args.binary.name, failure))
    if failures:
        return 1
    machine_code = ", ".join("sm_%d" % arch for arch in args.sm)
    ptx = ", ".join("compute_%d" % arch for arch in args.ptx)
    print("%s: all %d kernels in machine code for %s and in PTX for %s" %
          (args.binary.name, len(expected), machine_code, ptx))
    return 0


if __name__ == "__main__":
    sys.exit(main())
