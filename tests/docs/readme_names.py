#!/usr/bin/env python3
"""The README names only real things: every script, folder and file path it names exists,
and every switch it shows on a velmoran.command line (or alone, as `-name`) is one the
program reads. The switches come from the code that reads them, not from a list here.

    readme_names.py <source root>

Exits 0 when all hold, else 1 with one line per fault."""
import os
import re
import sys

# Where the switches are read, and the patterns of their names there.
SWITCH_SOURCES = [
    ("programs/velmoran_command/command_line.cpp",
     r'Find(?:Flag|NextValue|AttachedValue)Switch\(params, "([A-Za-z?]+)"'),
    ("programs/velmoran_command/command_line.h", r'kArgumentsFileSwitch = "([a-z]+)"'),
    # The switches whose value is the next parameter, "app" among them, which reaches the
    # application through its switches and is read nowhere else.
    ("programs/velmoran_command/command_line.cpp",
     r'(?:(?<=\{)|(?<=, ))"([a-z]+)"(?=[,}][^\n]*\n\s*return names;)'),
    ("engine_bridge/node_arguments.cpp", r'(?:==|StartsWith\(arg,) "-([a-z-]+)"'),
    ("platform/file_access_switches.h", r'kFileAccess\w+Switch = "-([a-z-]+)"'),
]
PATH_PREFIXES = ("scripts/", "bench/", "tests/", "docs/", "cmake/", "engine_bridge/", "programs/", "client/",
                 "common/", "communication/", "platform/")


def switches_read(root):
    names = set()
    for path, pattern in SWITCH_SOURCES:
        with open(os.path.join(root, path), encoding="utf-8") as f:
            found = re.findall(pattern, f.read())
        if not found:
            print("FAILED: no switch found in %s: the check's pattern is stale" % path)
            sys.exit(1)
        names.update(n.lower() for n in found)
    return names


def code_texts(readme):
    """The texts of inline code spans and the lines of fenced blocks."""
    texts = []
    fenced = False
    for line in readme.splitlines():
        if line.startswith("```"):
            fenced = not fenced
            continue
        if fenced:
            texts.append(line)
        else:
            texts.extend(re.findall(r"`([^`]+)`", line))
    return texts


def faults_of(root, readme, known):
    faults = []
    for text in code_texts(readme):
        tokens = text.split()
        if not tokens:
            continue
        # Switches: every one on a line of the program, or a span that is a switch.
        shown = []
        if "velmoran.command" in text:
            shown = tokens[[i for i, t in enumerate(tokens) if "velmoran.command" in t][0] + 1:]
        elif re.fullmatch(r"-[A-Za-z?][A-Za-z-]*", tokens[0]):
            shown = tokens[:1]
        for token in shown:
            m = re.fullmatch(r"-([A-Za-z?][A-Za-z-]*)(?::.*)?,?", token)
            if m and m.group(1).lower() not in known:
                faults.append("the switch %s is not one the program reads (in `%s`)" % (token, text))
        # Paths of the tree: every script the README runs and every file or folder it names.
        for token in tokens:
            token = token.rstrip(".,;:)")
            if not token.startswith(PATH_PREFIXES) or "<" in token or "*" in token:
                continue
            if not os.path.exists(os.path.join(root, token)):
                faults.append("the path %s does not exist (in `%s`)" % (token, text))
    return faults


def main():
    if len(sys.argv) != 2:
        print("usage: readme_names.py <source root>")
        return 1
    root = sys.argv[1]
    known = switches_read(root)
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    faults = faults_of(root, readme, known)
    for fault in faults:
        print("FAILED: README.md: " + fault)
    if faults:
        return 1
    print("README.md: every path and switch it names is real (%d switches read by the program)" % len(known))
    return 0


if __name__ == "__main__":
    sys.exit(main())
