#!/usr/bin/env python3
"""Lists the files in src/ over about 400 lines and the functions over about
80, the sizes past which a newcomer loses the thread.

Functions are measured from their first line to their closing brace, as
Universal Ctags finds them. Run from anywhere: scripts/sizes.py [LINES FUNC]
"""

import json
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SRC = ROOT / "src"


def main():
    file_limit = int(sys.argv[1]) if len(sys.argv) > 1 else 400
    function_limit = int(sys.argv[2]) if len(sys.argv) > 2 else 80
    found = []
    for path in sorted(p for p in SRC.rglob("*") if p.suffix in (".h", ".cpp")):
        lines = len(path.read_text().splitlines())
        if lines > file_limit:
            found.append(f"{path.relative_to(ROOT)}: {lines} lines")
    run = subprocess.run(
        ["ctags", "-R", "--languages=C++", "--langmap=C++:+.h", "--kinds-C++=f",
         "--fields=+ne", "--output-format=json", "-f", "-", str(SRC)],
        check=True, capture_output=True, text=True)
    for line in run.stdout.splitlines():
        tag = json.loads(line)
        if tag.get("_type") != "tag" or "end" not in tag or tag["name"].startswith("__anon"):
            continue
        length = tag["end"] - tag["line"] + 1
        if length > function_limit:
            scope = tag.get("scope", "")
            found.append(f"{pathlib.Path(tag['path']).relative_to(ROOT)}:{tag['line']}: "
                         f"{scope + '::' if scope else ''}{tag['name']}, {length} lines")
    print("\n".join(found))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
