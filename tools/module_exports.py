#!/usr/bin/env python3
"""A plug-in's module-definition file against its sources and the Windows linker.

Every name the sources mark for export (KFX_PLUGIN_EXPORT functions, KFX_DLL_EXPORT data) must be listed
once in the .def file with an ordinal of its own, and nothing else: an export missing from the file would
get whatever ordinal the linker picks, and a stale line would fail the link. A stand-in library with the
same exports is then linked through the .def file by the MinGW-w64 tools and its export table read back,
so the ordinals the file promises are the ones a Windows build carries.

    tools/module_exports.py DEF_FILE SOURCE_FOLDER...    (from the repository root)
"""
import os
import re
import subprocess
import sys
import tempfile

FUNCTION = re.compile(r"KFX_PLUGIN_EXPORT\s+[^;{(]*?\b(\w+)\s*\(")
DATA = re.compile(r"KFX_DLL_EXPORT\s+[^;(){}=]*?\b(\w+)\s*(?:=|;)")
DEF_LINE = re.compile(r"^\s*(\w+)\s+@(\d+)(\s+DATA)?\s*$")
EXPORT_ROW = re.compile(r"^\s*\[\s*(\d+)\]\s+(\w+)\s*$")
TOOLS = os.environ.get("KFX_WINDOWS_TOOLS", "x86_64-w64-mingw32-")


def source_exports(folders):
    """Exported name -> True for data, False for a function, from every source under the folders."""
    exports = {}
    for folder in folders:
        for parent, _, files in os.walk(folder):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h", ".cu", ".cuh")):
                    continue
                text = open(os.path.join(parent, name), encoding="utf-8").read()
                text = "\n".join(line for line in text.splitlines() if not line.lstrip().startswith("#"))
                for match in FUNCTION.finditer(text):
                    exports[match.group(1)] = False
                for match in DATA.finditer(text):
                    exports[match.group(1)] = True
    return exports


def def_exports(path, problems):
    """The EXPORTS section: name -> (ordinal, data), with every malformed or repeated line a problem."""
    exports, ordinals, section = {}, {}, False
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.split(";", 1)[0].rstrip()
        if not line.strip():
            continue
        if not line[0].isspace():
            section = line.split()[0] == "EXPORTS"
            continue
        match = DEF_LINE.match(line) if section else None
        if not match:
            problems.append(f"{path}:{number}: not an export line 'NAME @ORDINAL [DATA]': {line.strip()}")
            continue
        name, ordinal, data = match.group(1), int(match.group(2)), bool(match.group(3))
        if name in exports:
            problems.append(f"{path}:{number}: {name} is listed twice")
        if ordinal < 1 or ordinal in ordinals:
            problems.append(f"{path}:{number}: ordinal {ordinal} of {name} is "
                            + ("below 1" if ordinal < 1 else f"already {ordinals[ordinal]}'s"))
        exports[name] = (ordinal, data)
        ordinals[ordinal] = name
    return exports


def linked_ordinals(path, exports, problems):
    """Links stand-ins for the exports through the .def file; name -> ordinal of the DLL's export table."""
    with tempfile.TemporaryDirectory() as work:
        stub = os.path.join(work, "exports.c")
        with open(stub, "w") as out:
            for name, (_, data) in sorted(exports.items()):
                out.write(f"int {name}{' = 1;' if data else '(void) { return 0; }'}\n")
        library = os.path.join(work, "exports.dll")
        link = subprocess.run([TOOLS + "gcc", "-shared", "-nostdlib", "-Wl,-e,0", stub, path, "-o", library],
                              capture_output=True, text=True)
        if link.returncode != 0:
            problems.append(f"{path}: the Windows linker refuses it:\n{link.stderr}")
            return {}
        dump = subprocess.run([TOOLS + "objdump", "-p", library], capture_output=True, text=True, check=True)
    base, table, ordinals = 1, False, {}
    for line in dump.stdout.splitlines():
        if "Ordinal Base" in line:
            base = int(line.split()[-1])
        elif "[Ordinal/Name Pointer] Table" in line:
            table = True
        elif table:
            row = EXPORT_ROW.match(line)
            if not row:
                break
            ordinals[row.group(2)] = int(row.group(1)) + base
    return ordinals


def main(arguments):
    if len(arguments) < 2:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    path, folders = arguments[0], arguments[1:]
    problems = []
    listed = def_exports(path, problems)
    exported = source_exports(folders)
    for name in sorted(exported.keys() - listed.keys()):
        problems.append(f"{path}: {name} is exported by the sources but has no line (and so no ordinal)")
    for name in sorted(listed.keys() - exported.keys()):
        problems.append(f"{path}: {name} is listed but no source exports it")
    for name in sorted(exported.keys() & listed.keys()):
        if exported[name] != listed[name][1]:
            kind = "data" if exported[name] else "a function"
            problems.append(f"{path}: {name} is {kind} in the sources: DATA must be "
                            + ("given" if exported[name] else "left out"))
    if not problems:
        linked = linked_ordinals(path, listed, problems)
        for name, (ordinal, _) in sorted(listed.items()):
            if linked and linked.get(name) != ordinal:
                problems.append(f"{path}: {name} links as ordinal {linked.get(name)}, not {ordinal}")
    for problem in problems:
        print(problem, file=sys.stderr)
    print(f"module-definition {path}: {len(listed)} exports, {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
