#!/usr/bin/env python3
"""Fails when a dependency runs the wrong way between the source folders.

    check_layers.py SOURCE_DIR [layers] [tools]

layers: every `#include "..."` of a source under kit/, entities/ and plugin/,
and every link dependency named in those folders' CMake files
(kit_subsystem(... DEPENDS ...), target_link_libraries), may reach only its
own folder or one earlier in LAYERS; nor may they reach a folder outside the
libraries (tests/, tools/, hostsim/, bench/...).

tools: nothing under tools/ includes or names the test tree: the tools build
on tools/writers and the libraries only (the tests may use the writers, not
the other way).

Without a part named, both are checked. Each fault is printed as
"file:line: what", and the exit status is 1 when there is any.
"""

import os
import re
import sys

# The libraries' folders, each building only on those before it. A file
# belongs to the longest folder that holds it (entities/engine/types before
# entities/engine).
LAYERS = [
    "kit/foundation",
    "kit/platform",
    "kit/lexicon",
    "kit/intake",
    "kit/analysis",
    "kit/cjk",
    "entities/engine/types",
    "entities/resources",
    "entities/engine",
    "plugin",
]

# Upward dependencies tolerated for now; (from folder, to folder), each
# pair covering both includes and links. Empty: every folder depends only
# on those before it. Where a lower folder needs the work of a higher one,
# the higher one fills a seam at start-up (kit/platform/cjk_analyser_seam.h,
# kit/lexicon/cjk_lexicon_seam.h, kit/lexicon/client_dictionary.h) or
# defines the lower class's getter beside its own class.
KNOWN_EXCEPTIONS = set()

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
CMAKE_CALL = re.compile(r"\b(kit_subsystem|target_link_libraries|add_library|add_executable)\s*\(([^)]*)\)",
                        re.IGNORECASE)
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "DEPENDS", "LIBS"}


def layer_of(path):
    """The LAYERS folder holding a repository-relative path, or None."""
    best = None
    for folder in LAYERS:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def rank(folder):
    return LAYERS.index(folder)


def walk(root, top):
    """Repository-relative paths of the files under top, in a stable order,
    leaving out hidden folders and build trees."""
    found = []
    for directory, dirs, files in os.walk(os.path.join(root, top)):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not d.startswith("build"))
        for name in sorted(files):
            found.append(os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/"))
    return found


def read_lines(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        return f.read().split("\n")


def cmake_calls(root, path):
    """(line, command, arguments) of the calls in a CMake file, comments removed."""
    lines = [re.sub(r"#.*", "", line) for line in read_lines(root, path)]
    text = "\n".join(lines)
    for match in CMAKE_CALL.finditer(text):
        line = text.count("\n", 0, match.start()) + 1
        yield line, match.group(1).lower(), match.group(2).split()


def cmake_files(root, top):
    return [p for p in walk(root, top) if p.endswith("/CMakeLists.txt") or p.endswith(".cmake")]


class Targets:
    """Every target the repository defines, with the folder that defines it.
    A name made with a variable (test_support_${leaf}) stands for every name
    of its shape; one that is all variable (${exe}) is not known."""

    def __init__(self, root):
        self.names = {}
        self.shapes = []
        for path in cmake_files(root, "."):
            folder = os.path.dirname(path) or "."
            for _, command, args in cmake_calls(root, path):
                if command not in ("kit_subsystem", "add_library", "add_executable") or not args:
                    continue
                name = args[0]
                if "${" not in name:
                    self.names.setdefault(name, folder)
                elif len(re.sub(r"\$\{[^}]*\}", "", name)) >= 3:
                    shape = "".join(r"\w+" if piece.startswith("${") else re.escape(piece)
                                    for piece in re.split(r"(\$\{[^}]*\})", name))
                    self.shapes.append((re.compile(shape + "$"), folder))

    def folder(self, name):
        if name in self.names:
            return self.names[name]
        for shape, folder in self.shapes:
            if shape.match(name):
                return folder
        return None


def check_layers(root, faults):
    for top in ("kit", "entities", "plugin"):
        for path in walk(root, top):
            if not path.endswith(SOURCE_SUFFIXES):
                continue
            own = layer_of(path)
            for number, line in enumerate(read_lines(root, path), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                included = match.group(1)
                if os.path.exists(os.path.join(root, os.path.dirname(path), included)):
                    included = os.path.normpath(os.path.join(os.path.dirname(path), included)).replace(os.sep, "/")
                check_edge(root, path, number, own, included, "includes", faults)

    targets = Targets(root)
    for top in ("kit", "entities", "plugin"):
        for path in cmake_files(root, top):
            own = layer_of(path)
            for number, command, args in cmake_calls(root, path):
                if command not in ("kit_subsystem", "target_link_libraries") or not args:
                    continue
                for dependency in args[1:]:
                    folder = targets.folder(dependency)
                    if dependency.upper() in LINK_KEYWORDS or folder is None:
                        continue  # a keyword, or a library from outside (ICU, threads)
                    check_edge(root, path, number, own, folder, "links %s of" % dependency, faults)


def check_edge(root, path, line, own, reached, verb, faults):
    """A fault unless `reached` (a file or folder) lies in own's folder or below it."""
    folder = layer_of(reached)
    if folder is None:
        if os.path.isdir(os.path.join(root, reached.split("/")[0])):
            faults.append("%s:%d: %s %s, outside the libraries" % (path, line, verb, reached))
        return  # else a header of the system or of a library from outside
    if rank(folder) <= rank(own) or (own, folder) in KNOWN_EXCEPTIONS:
        return
    faults.append("%s:%d: %s %s: %s comes after %s" % (path, line, verb, reached, folder, own))


def check_tools(root, faults):
    targets = Targets(root)
    for path in walk(root, "tools"):
        base = os.path.basename(path)
        if base == "CMakeLists.txt" or base.endswith(".cmake"):
            for number, line in enumerate(read_lines(root, path), 1):
                code = re.sub(r"#.*", "", line)  # comments may mention it
                named = [w for w in re.findall(r"[\w.-]+", code)
                         if (targets.folder(w) or "").split("/")[0] == "tests"]
                if "tests/" in code or named:
                    faults.append("%s:%d: names the test tree: %s" % (path, number, line.strip()))
        elif path.endswith(SOURCE_SUFFIXES):
            for number, line in enumerate(read_lines(root, path), 1):
                match = re.match(r'^\s*#\s*include\s*[<"]((\.\./)*tests/[^">]*)', line)
                if match:
                    faults.append("%s:%d: includes %s of the test tree" % (path, number, match.group(1)))


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    root = os.path.abspath(argv[1])
    parts = argv[2:] or ["layers", "tools"]
    faults = []
    for part in parts:
        if part == "layers":
            check_layers(root, faults)
        elif part == "tools":
            check_tools(root, faults)
        else:
            sys.stderr.write("unknown part: %s\n" % part)
            return 2
    for fault in faults:
        print(fault)
    if faults:
        print("%d dependencies run the wrong way" % len(faults))
        return 1
    print("dependencies run downward (%s)" % ", ".join(parts))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
