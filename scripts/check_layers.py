"""The layer check behind scripts/check-layers.

Reads the target graph (`cmake --graphviz`: each target's direct link dependencies) and the
code model (each target's folder and sources) of a configured build, and fails when:
  - a quoted #include outside tests/ names a file of a target that the including target does
    not link, directly or through its dependencies;
  - a library or program outside tests/ and bench/ has no row in the README's layer table, or
    its row's "over" list differs from its direct link dependencies;
  - a folder of C or C++ sources outside tests/ and bench/ has no row in the README's layout
    table.
Every failure names the file and include, or the README row and what it misses or has extra.
"""

import glob
import json
import os
import re
import subprocess
import sys

SOURCE_SUFFIXES = (".c", ".cpp", ".h", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
NAME = re.compile(r"`([A-Za-z0-9_:.+-]+)`")


def read_graph(dot_path):
    """Direct link dependencies by target name, from cmake's graphviz output."""
    labels, deps = {}, {}
    node = re.compile(r'^\s*"(node\d+)" \[ label = "([^"]+)"')
    edge = re.compile(r'^\s*"(node\d+)" -> "(node\d+)"')
    with open(dot_path, encoding="utf-8") as dot:
        lines = dot.readlines()
    for line in lines:
        if m := node.match(line):
            labels[m.group(1)] = m.group(2)
    for line in lines:
        if m := edge.match(line):
            deps.setdefault(labels[m.group(1)], set()).add(labels[m.group(2)])
    return deps


def read_targets(build_dir):
    """Target name -> (type, source folder, sources), from the CMake file API's code model."""
    reply = os.path.join(build_dir, ".cmake", "api", "v1", "reply")
    with open(glob.glob(os.path.join(reply, "codemodel-v2-*.json"))[0], encoding="utf-8") as f:
        model = json.load(f)
    targets = {}
    for entry in model["configurations"][0]["targets"]:
        with open(os.path.join(reply, entry["jsonFile"]), encoding="utf-8") as f:
            target = json.load(f)
        sources = [s["path"] for s in target.get("sources", []) if not s.get("isGenerated")]
        targets[target["name"]] = (target["type"], target["paths"]["source"], sources)
    return targets


def reach(deps, name, seen=None):
    """`name` and every target it links, directly or through its dependencies."""
    seen = set() if seen is None else seen
    if name not in seen:
        seen.add(name)
        for dep in deps.get(name, ()):
            reach(deps, dep, seen)
    return seen


def file_owners(targets, files):
    """Which targets each tracked file belongs to. A compiled file belongs to the targets that
    compile it; a header to the target of its namesake source, else to the targets compiling
    sources in its folder, else to those of the nearest folder above that has any."""
    by_file, by_folder = {}, {}
    for name, (kind, _, sources) in targets.items():
        if kind == "UTILITY":
            continue
        for source in sources:
            by_file.setdefault(source, set()).add(name)
            by_folder.setdefault(os.path.dirname(source), set()).add(name)
    owners = {}
    for path in files:
        if path in by_file:
            owners[path] = by_file[path]
            continue
        stem = os.path.splitext(path)[0]
        namesakes = [by_file[stem + s] for s in (".cpp", ".c") if stem + s in by_file]
        if namesakes:
            owners[path] = namesakes[0]
            continue
        folder = os.path.dirname(path)
        while folder and folder not in by_folder:
            folder = os.path.dirname(folder)
        if folder in by_folder:
            owners[path] = by_folder[folder]
    return owners


def check_includes(deps, owners, files):
    failures = []
    tracked = set(files)
    for path in files:
        if path.startswith("tests/") or path not in owners:
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for included in INCLUDE.findall(text):
            beside = os.path.normpath(os.path.join(os.path.dirname(path), included))
            target_file = beside if beside in tracked else included
            if target_file not in tracked or target_file not in owners:
                continue
            wanted = owners[target_file]
            if any(wanted & reach(deps, t) for t in owners[path]):
                continue
            failures.append(
                f'{path}: #include "{included}" is a file of {" / ".join(sorted(wanted))}, '
                f'which {" / ".join(sorted(owners[path]))} does not link')
    return failures


def table_rows(readme, heading):
    """The body rows of the first table under `heading`, each as a list of its cells."""
    section = readme.split(heading + "\n", 1)[1].split("\n## ", 1)[0]
    rows = [line for line in section.splitlines() if line.startswith("|")]
    return [[cell.strip() for cell in row.strip("|").split("|")] for row in rows[2:]]


def check_layer_table(readme, deps, targets):
    failures = []
    rows = {}
    for cells in table_rows(readme, "## Layers"):
        names = NAME.findall(cells[1]) if len(cells) > 2 else []
        if len(names) != 1:
            failures.append(f"README layer table: a row's target cell must name one target: "
                            f"| {' | '.join(cells)} |")
            continue
        rows[names[0]] = set(NAME.findall(cells[2]))
    wanted = {name for name, (kind, folder, _) in targets.items()
              if kind in ("STATIC_LIBRARY", "EXECUTABLE", "INTERFACE_LIBRARY")
              and not folder.startswith(("tests", "bench"))}
    for name in sorted(wanted):
        direct = {d for d in deps.get(name, ()) if d in targets}
        listed = ", ".join(f"`{d}`" for d in sorted(direct)) or "nothing"
        if name not in rows:
            failures.append(f"README layer table: no row for `{name}` (it links {listed})")
            continue
        missing, extra = direct - rows[name], rows[name] - direct
        if missing or extra:
            failures.append(
                f"README layer table: the row of `{name}` lists "
                f"{', '.join(f'`{d}`' for d in sorted(rows[name])) or 'nothing'}; "
                f"it links {listed}"
                + (f"; missing {', '.join(f'`{d}`' for d in sorted(missing))}" if missing else "")
                + (f"; extra {', '.join(f'`{d}`' for d in sorted(extra))}" if extra else ""))
    for name in sorted(set(rows) - wanted):
        failures.append(f"README layer table: the row of `{name}` names no library or program "
                        f"of the tree")
    return failures


def check_layout_table(readme, files):
    rows = {cells[0].strip("`").rstrip("/") for cells in table_rows(readme, "## Layout")}
    folders = {os.path.dirname(p) or "." for p in files
               if p.endswith(SOURCE_SUFFIXES) and not p.startswith(("tests/", "bench/"))}
    failures = [f"README layout table: no row for the source folder {folder}/"
                for folder in sorted(folders - rows)]
    failures += [f"README layout table: the row {row}/ names no folder of the tree"
                 for row in sorted(rows) if not os.path.isdir(row)]
    return failures


def main(build_dir):
    files = [p for p in subprocess.check_output(["git", "ls-files"], text=True).splitlines()
             if p.endswith(SOURCE_SUFFIXES) and os.path.exists(p)]
    deps = read_graph(os.path.join(build_dir, "graph", "targets.dot"))
    targets = read_targets(build_dir)
    with open("README.md", encoding="utf-8") as f:
        readme = f.read()
    failures = (check_includes(deps, file_owners(targets, files), files)
                + check_layer_table(readme, deps, targets)
                + check_layout_table(readme, files))
    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        print(f"scripts/check-layers: {len(failures)} failures", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
