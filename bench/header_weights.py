#!/usr/bin/env python3
"""Header pull and reach of the project's headers, from the source text alone.

Usage: python3 bench/header_weights.py [repo root, default .] [--top N] [--json FILE] [--show header ...]
(--json writes every product header's pull and reach to FILE.)

How it counts:
- Files: every *.h, *.inc, *.cpp, *.c under platform/ common/ communication/ engine_bridge/
  client/ programs/ tests/ bench/ cmake/ (build/ and third_party/ are not looked at).
- Edges: every line `#include "..."` (any #if around it is ignored: an include counts when it
  is written). `#include <...>` lines are system or third-party headers and are not followed.
  A quoted name is resolved like the compiler with the project's include paths: the including
  file's own folder, then the repo root, then tests/ and tests/engine_bridge/ (the tests'
  include folders); a bare name that is still not found is taken as the one file of that
  name under tests/ when there is exactly one (the test areas add their own folder to the
  include path). Names that resolve to no project file (system headers written with quotes)
  are not followed; their count is printed.
- Product headers: the *.h and *.inc files under platform/ common/ communication/
  engine_bridge/ client/ programs/. The tests' and benchmarks' own headers are followed (so
  that a unit reaches what they include) but are neither ranked nor counted in a pull.
- PULL of a header: the number of distinct product headers it includes transitively (itself
  not counted).
- REACH of a header: the number of compile units (every *.cpp and *.c file listed above,
  tests/ and bench/ included) whose transitive includes contain it.
- Weight: pull x reach; the table lists the N heaviest product headers by weight and then the
  headers given with --show.
"""
import os
import re
import sys
from collections import defaultdict

ROOTS = ["platform", "common", "communication", "engine_bridge", "client", "programs",
         "tests", "bench", "cmake"]
PRODUCT = ("platform/", "common/", "communication/", "engine_bridge/", "client/", "programs/")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def main():
    args = sys.argv[1:]
    top = 10
    show = []
    root = "."
    json_out = None
    i = 0
    while i < len(args):
        if args[i] == "--top":
            top = int(args[i + 1])
            i += 2
        elif args[i] == "--json":
            json_out = args[i + 1]
            i += 2
        elif args[i] == "--show":
            show = args[i + 1:]
            break
        else:
            root = args[i]
            i += 1
    root = os.path.abspath(root)

    files = []
    for r in ROOTS:
        for dirpath, _, names in os.walk(os.path.join(root, r)):
            for n in names:
                if n.endswith((".h", ".inc", ".cpp", ".c")):
                    files.append(os.path.relpath(os.path.join(dirpath, n), root))
    fileset = set(files)
    by_base = defaultdict(list)
    for f in files:
        if f.startswith("tests/"):
            by_base[os.path.basename(f)].append(f)

    unresolved = 0
    edges = {}
    for f in files:
        with open(os.path.join(root, f), encoding="utf-8", errors="replace") as fh:
            text = fh.read()
        out = []
        for name in INCLUDE_RE.findall(text):
            target = None
            for base in (os.path.dirname(f), "", "tests", "tests/engine_bridge"):
                cand = os.path.normpath(os.path.join(base, name))
                if cand in fileset:
                    target = cand
                    break
            if target is None and "/" not in name and len(by_base.get(name, [])) == 1:
                target = by_base[name][0]
            if target is None:
                unresolved += 1
                continue
            out.append(target)
        edges[f] = out

    closure = {}

    def close(f):
        # Iterative depth-first closure; include cycles are tolerated.
        if f in closure:
            return closure[f]
        seen = set()
        stack = list(edges.get(f, []))
        while stack:
            g = stack.pop()
            if g in seen or g == f:
                continue
            seen.add(g)
            if g in closure:
                seen |= closure[g]
                seen.discard(f)
                continue
            stack.extend(edges.get(g, []))
        closure[f] = seen
        return seen

    def is_product_header(f):
        return f.startswith(PRODUCT) and f.endswith((".h", ".inc"))

    headers = [f for f in files if is_product_header(f)]
    units = [f for f in files if f.endswith((".cpp", ".c"))]
    pull = {h: sum(1 for g in close(h) if is_product_header(g)) for h in headers}
    reach = defaultdict(int)
    for u in units:
        for g in close(u):
            reach[g] += 1

    print(f"# repo: {root}")
    print(f"# product headers: {len(headers)}, compile units: {len(units)}, "
          f"quoted includes not resolved to a project file: {unresolved}")
    print(f"{'header':60} {'pull':>5} {'reach':>6} {'pull x reach':>13}")
    ranked = sorted(headers, key=lambda h: (-pull[h] * reach[h], h))
    for h in ranked[:top]:
        print(f"{h:60} {pull[h]:5} {reach[h]:6} {pull[h] * reach[h]:13}")
    if show:
        print("# asked for:")
        for h in show:
            if h in pull:
                print(f"{h:60} {pull[h]:5} {reach[h]:6} {pull[h] * reach[h]:13}")
            else:
                print(f"{h:60} (no such product header)")
    if json_out:
        import json
        with open(json_out, "w") as fh:
            json.dump({h: [pull[h], reach[h]] for h in headers}, fh, indent=0, sort_keys=True)
    total = sum(sum(1 for g in close(u) if is_product_header(g)) for u in units)
    print(f"# product headers summed over all units (each unit's transitive count): {total}")


if __name__ == "__main__":
    main()
