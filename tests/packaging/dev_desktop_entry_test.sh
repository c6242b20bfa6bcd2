#!/usr/bin/env bash
# `make run`'s desktop entry for the build it starts: valid, naming the
# build's program and an icon that exists, rewritten for another build, and
# never written over an entry that is not a build's.
#
# usage: dev_desktop_entry_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail

src=${1:?source dir} build=$(cd "${2:?build dir}" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
entry=$tmp/data/applications/org.zentora.Zentora.desktop
value() { grep -m1 "^$1=" "$entry" | cut -d= -f2-; }

XDG_DATA_HOME=$tmp/data "$src/scripts/dev-desktop-entry.sh" "$build" || fail "the script failed"
[[ -f $entry ]] || { echo "FAIL: no entry written"; exit 1; }
desktop-file-validate "$entry" || fail "the entry is not valid"
[[ $(value Exec) == "\"$build/zentora\" %f" ]] || fail "Exec is '$(value Exec)'"
[[ $(value TryExec) == "$build/zentora" ]] || fail "TryExec is '$(value TryExec)'"
[[ -f $(value Icon) ]] || fail "the icon '$(value Icon)' does not exist"
[[ $(value Name) == Zentora ]] || fail "Name is '$(value Name)'"
[[ $(value StartupWMClass) == zentora ]] || fail "StartupWMClass is '$(value StartupWMClass)'"

# Another build: the entry follows it.
mkdir -p "$tmp/other"
XDG_DATA_HOME=$tmp/data "$src/scripts/dev-desktop-entry.sh" "$tmp/other" || fail "second run failed"
[[ $(value TryExec) == "$tmp/other/zentora" ]] || fail "not rewritten for another build"

# An entry the user has (an installed copy's, copied there): kept byte for byte.
printf '[Desktop Entry]\nType=Application\nName=Mine\nExec=zentora\n' >"$entry"
before=$(sha256sum "$entry")
XDG_DATA_HOME=$tmp/data "$src/scripts/dev-desktop-entry.sh" "$build" 2>/dev/null || fail "refused loudly"
[[ $(sha256sum "$entry") == "$before" ]] || fail "the user's own entry was overwritten"
ls "$tmp/data/applications" | grep -v -e '^org.zentora.Zentora.desktop$' -e '^mimeinfo.cache$' \
    && fail "temporary files left behind"

((failures == 0)) || exit 1
echo "make run's desktop entry names the build's program and icon, follows the build, and leaves the user's own entry alone"
