#!/usr/bin/env python3
"""Lists the functions declared in src/ that nothing in src/ calls.

A function counts as called when its name appears in src/ anywhere but on
the lines that declare or define it (comments and string literals aside).
Names are matched without their class or namespace, so a name shared by
two functions hides an uncalled one: the list is short of the truth, never
longer than it. An override is left out: its base's callers (often Qt's)
call it. A string literal that is one name counts as a use of that name, as
a module's entry point is looked up by it.

Needs Universal Ctags. Run from the repository's root: scripts/uncalled.py
"""

import json
import pathlib
import re
import subprocess
import sys
from collections import defaultdict

ROOT = pathlib.Path(__file__).resolve().parent.parent
SRC = ROOT / "src"
SKIP = {"main", "qt_plugin_instance", "qt_plugin_query_metadata_v2"}


def strip(text):
    """The text with comments and string and character literals blanked,
    lines kept where they were; a literal that is one name stays a name."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            # A literal that is one name is a symbol looked up by name.
            literal = text[i + 1:j]
            out.append(f" {literal} " if re.fullmatch(r"[A-Za-z_]\w*", literal) else "")
            out.append("\n" * text.count("\n", i, j))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def tags():
    run = subprocess.run(
        ["ctags", "-R", "--languages=C++", "--langmap=C++:+.h", "--kinds-C++=fp",
         "--fields=+nKsS", "--output-format=json", "-f", "-", str(SRC)],
        check=True, capture_output=True, text=True)
    for line in run.stdout.splitlines():
        tag = json.loads(line)
        if tag.get("_type") == "tag":
            yield tag


def main():
    sources = sorted(p for p in SRC.rglob("*") if p.suffix in (".h", ".cpp"))
    words = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
    uses = defaultdict(list)  # name -> [(path, line)]
    for path in sources:
        for number, line in enumerate(strip(path.read_text()).splitlines(), 1):
            for word in words.findall(line):
                uses[word].append((str(path), number))

    declared = defaultdict(list)  # name -> tags
    for tag in tags():
        name = tag["name"]
        scope = tag.get("scope", "")
        if (name in SKIP or name.startswith(("operator", "~", "__anon")) or scope.endswith(name)
                or re.search(r"\boverride\b", tag.get("pattern", ""))):
            continue
        declared[name].append(tag)

    found = []
    for name, where in sorted(declared.items()):
        own = {(t["path"], t["line"]) for t in where}
        if any(u not in own for u in uses[name]):
            continue
        first = min(where, key=lambda t: (t["path"], t["line"]))
        rel = pathlib.Path(first["path"]).relative_to(ROOT)
        scope = first.get("scope", "")
        found.append(f"{rel}:{first['line']}: {scope + '::' if scope else ''}{name}")
    print("\n".join(found))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
