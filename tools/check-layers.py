#!/usr/bin/env python3
"""CI: every include of the plug-ins' sources and of kfx points down the layer order below. Prints each
include that points up, with its file and line and the rule it breaks, and each source that stands in no
layer; exits non-zero if there is any. Tests, benchmarks and tools may include any layer.
    tools/check-layers.py [--order]
"""
import os
import re
import sys

# The layers from the ground up, each a list of folders (ending in '/') or files. A file may include the
# files of its own layer and of the layers below it, never one above. The longest matching entry places a
# file. Sub-folders of solver/ and editor/ are layers of their own, so their inner order holds too.
LAYERS = [
    ('platform', ['platform/']),
    ('resources', ['resources/']),
    ('fxmap', ['fxmap/']),
    ('solver core', ['solver/solver.h', 'solver/core/', 'solver/pool/']),
    ('solver passes', ['solver/transfer/', 'solver/g2p/', 'solver/forces/', 'solver/pressure/', 'solver/band/']),
    ('particles and whitewater', ['particles/', 'whitewater/']),
    ('frame step', ['solver/step/', 'solver/exchange/', 'solver/setup/']),
    ('settings', ['settings/']),
    ('surface', ['surface/']),
    ('io', ['io/']),
    ('object', ['object/']),
    ('foam', ['foam/']),
    ('editor controls', ['editor/controls/']),
    ('editor presets and about', ['editor/presets/', 'editor/about/']),
    ('editor read-outs', ['editor/readouts/']),
    ('editor reports', ['editor/reports/']),
    ('editor file commands', ['editor/file_commands/']),
    ('editor commands', ['editor/commands/']),
    ('editor window', ['editor/window/']),
    ('plugin', ['plugin/']),
    ('host', ['host/']),
]
CHECKED = ('platform', 'resources', 'fxmap', 'solver', 'particles', 'whitewater', 'settings', 'surface', 'io',
           'object', 'foam', 'editor', 'plugin', 'host')
SOURCES = ('.cpp', '.h', '.cu', '.cuh')
INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]')


def layer_of(path):
    best = None
    for index, (_, entries) in enumerate(LAYERS):
        for entry in entries:
            if (path == entry or (entry.endswith('/') and path.startswith(entry))) and (
                    best is None or len(entry) > best[1]):
                best = (index, len(entry))
    return None if best is None else best[0]


def resolve(root, source, name):
    """The tree path an include names: beside the including file first, then from the root."""
    for base in (os.path.dirname(source), ''):
        path = os.path.normpath(os.path.join(base, name))
        if not path.startswith('..') and os.path.isfile(os.path.join(root, path)):
            return path
    return None


def sources(root):
    for top in CHECKED:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCES):
                    yield os.path.relpath(os.path.join(folder, name), root)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    order = ' < '.join(name for name, _ in LAYERS)
    if sys.argv[1:] == ['--order']:
        print(order)
        return 0
    problems = []
    files = includes = 0
    for source in sources(root):
        files += 1
        own = layer_of(source)
        if own is None:
            problems.append(f'{source}: stands in no layer; put it in a folder that tools/check-layers.py '
                            'places')
            continue
        with open(os.path.join(root, source), encoding='utf-8', errors='replace') as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                target = match and resolve(root, source, match.group(1))
                if not target:
                    continue
                includes += 1
                theirs = layer_of(target)
                if theirs is not None and theirs > own:
                    problems.append(f'{source}:{number}: includes "{match.group(1)}": {LAYERS[own][0]} may '
                                    f'not include {LAYERS[theirs][0]}, a layer above it')
    for problem in problems:
        print(problem)
    print(f'check-layers: {files} files, {includes} includes, {len(problems)} against the layer order')
    if problems:
        print(f'the order, from the ground up: {order}')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
