#!/usr/bin/env python3
"""Checks that the rooms of the module and of the program include only down.

Each tree is a stack of layers; a room (a sub-folder, or the top level "."
of the tree) may include its own headers and those of rooms in lower layers,
never those of a room beside it or above it. The program's rooms stand on
the module's file library, whose headers count as the lowest layer.

Usage: check_include_layers.py MODULE_DIR HOST_DIR
"""
import os
import re
import sys

MODULE_LAYERS = {"base": 0, "decoding": 1, "search": 1, "lifetime": 1, ".": 2}
HOST_LAYERS = {
    "console": 0, "loading": 0,
    "recording": 1,
    "outputs": 2,
    "sheets": 3,
    "inspect": 4, "replay": 4, "select": 4, "sample": 4,
    "cli": 5,
    ".": 6,
}
BELOW_EVERYTHING = -1

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def room_of(relative_path):
    parts = relative_path.split("/")
    return parts[0] if len(parts) > 1 else "."


def sources(tree):
    for folder, _, names in os.walk(tree):
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                yield os.path.join(folder, name)


def included_room(tree, including_file, include, lower_tree):
    """The room of tree that include names, BELOW_EVERYTHING for the lower
    tree, None for a header from elsewhere (the interface, libraries)."""
    beside = os.path.join(os.path.dirname(including_file), include)
    if os.path.isfile(beside):
        return room_of(os.path.relpath(os.path.normpath(beside), tree))
    if os.path.isfile(os.path.join(tree, include)):
        return room_of(include)
    if lower_tree and os.path.isfile(os.path.join(lower_tree, include)):
        return BELOW_EVERYTHING
    return None


def check(tree, layers, lower_tree=None):
    faults = []
    for path in sources(tree):
        relative = os.path.relpath(path, tree)
        room = room_of(relative)
        if room not in layers:
            faults.append(f"{relative}: room {room} has no layer in the check")
            continue
        with open(path, encoding="utf-8") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = included_room(tree, path, match.group(1), lower_tree)
                if target is None or target == room:
                    continue
                if target == BELOW_EVERYTHING:
                    continue
                if target not in layers:
                    faults.append(f"{relative}:{number}: includes from room {target}, "
                                  "which has no layer in the check")
                elif layers[target] >= layers[room]:
                    faults.append(f"{relative}:{number}: {room} includes "
                                  f"\"{match.group(1)}\" of {target}, "
                                  "which is not below it")
    return faults


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    module_dir, host_dir = sys.argv[1], sys.argv[2]
    faults = check(module_dir, MODULE_LAYERS) + check(host_dir, HOST_LAYERS, module_dir)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
