#!/usr/bin/env bash
# Gives the build `make run` starts a desktop entry in the user's data folder,
# so that a desktop shows it with its name and icon (a Wayland desktop finds
# both through the program's app id, org.zentora.Zentora) before it is
# installed. The entry names the build's program and the source's icon by
# their full paths; TryExec hides it once the build is gone.
#
# usage: dev-desktop-entry.sh BUILD_DIR
set -euo pipefail

build=$(cd "${1:?build dir}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
data=${XDG_DATA_HOME:-$HOME/.local/share}
app_id=org.zentora.Zentora
entry=$data/applications/$app_id.desktop

# An entry of an installed copy is the user's own: left as it is.
if [[ -e $entry ]] && ! grep -q '^X-Zentora-Build=' "$entry"; then
    echo "dev-desktop-entry: $entry is not a build's; left alone" >&2
    exit 0
fi
mkdir -p "$data/applications"
tmp=$(mktemp "$entry.XXXXXX")
trap 'rm -f "$tmp"' EXIT
# The packaged entry with the build's program and the source's icon.
sed -e "s|^Exec=zentora |Exec=\"$build/zentora\" |" \
    -e "s|^Icon=.*|Icon=$src/resources/icons/zentora.svg|" \
    "$src/packaging/$app_id.desktop" >"$tmp"
{
    echo "TryExec=$build/zentora"
    echo "X-Zentora-Build=$build"
} >>"$tmp"
mv -f "$tmp" "$entry"
# Desktops that keep a cache of the entries learn of it now.
command -v update-desktop-database >/dev/null && update-desktop-database -q "$data/applications" || true
