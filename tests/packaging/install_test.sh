#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop and a
# user meet there: every file in its place, a valid desktop entry, an
# autostart entry where sessions read it, valid AppStream data, a manual that
# renders, and the installed program answering --version and --help without
# a display.
#
# usage: install_test.sh BUILD_DIR VERSION [lenient|strict] [LIBDIR] [AUTOSTART_DIR]
#   lenient: --version/--help are checked only once the program accepts them
#   strict:  the program must accept them
#   LIBDIR:  the library folder below the prefix (lib/<triplet> on Debian)
#   AUTOSTART_DIR: where the build puts its autostart entry (absolute, or
#                  below the prefix)
set -uo pipefail

build=${1:?build dir} version=${2:?version} cli_mode=${3:-lenient} libdir=${4:-lib}
autostart_dir=${5:-etc/xdg/autostart}
app_id=org.zentora.Zentora

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# DESTDIR catches what the build installs outside its prefix (/etc).
destdir=$tmp/root
prefix=$tmp/usr
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
note() { echo "NOTE: $*"; }

if ! DESTDIR=$destdir cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
    cat "$tmp/install.log"
    echo "FAIL: cmake --install $build --prefix $prefix"
    exit 1
fi
prefix=$destdir$prefix

# --- files in place ----------------------------------------------------------
bin=$prefix/bin/zentora
desktop=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
manpage=$prefix/share/man/man1/zentora.1.gz
manpage_ja=$prefix/share/man/ja/man1/zentora.1.gz
hicolor=$prefix/share/icons/hicolor

[ -f "$bin" ] && [ -x "$bin" ] || fail "no executable $bin"
for f in "$prefix/share/zentora/ZENTORA.HLP" "$desktop" "$metainfo" "$manpage" "$manpage_ja" \
         "$prefix/share/doc/zentora/copyright" "$prefix/share/doc/zentora/changelog.gz" \
         "$hicolor/scalable/apps/$app_id.svg"; do
    [ -s "$f" ] || fail "missing or empty: ${f#"$prefix"/}"
done

# Each bitmap icon must be a PNG of the size its folder promises; a theme
# that finds a 32-pixel icon in the 128 folder shows it blurred or not at all.
for size in 32 48 128; do
    png=$hicolor/${size}x${size}/apps/$app_id.png
    if [ ! -s "$png" ]; then
        fail "missing or empty: ${png#"$prefix"/}"
        continue
    fi
    signature=$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')
    [ "$signature" = 89504e470d0a1a0a ] || { fail "not a PNG: ${png#"$prefix"/}"; continue; }
    dims=$(od -An -tu1 -j16 -N8 "$png" |
        awk '{ printf "%dx%d", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }')
    [ "$dims" = "${size}x${size}" ] || fail "${png#"$prefix"/} is $dims, not ${size}x${size}"
done
grep -q '<svg' "$hicolor/scalable/apps/$app_id.svg" 2>/dev/null ||
    fail "scalable icon is not an SVG document"

# The modules the program loads when it shows a window or meets a desktop
# that needs GIO.
modules=$prefix/$libdir/zentora
for module in libzentora-gui.so libzentora-desktops.so libzentora-pictures.so; do
    [ -s "$modules/$module" ] || fail "missing or empty: ${modules#"$prefix"/}/$module"
    if [ -f "$modules/$module" ]; then
        readelf -d "$modules/$module" 2>/dev/null | grep -E 'R(UN)?PATH' | grep -qF "$build" &&
            fail "$module keeps a run path into the build tree"
        ldd "$modules/$module" 2>&1 | grep -q 'not found' && fail "$module misses shared libraries"
    fi
done

# An installed program must not lean on the build tree or on missing libraries.
# The command line itself links nothing of the GUI.
if [ -x "$bin" ]; then
    if ldd "$bin" 2>/dev/null | grep -Eq 'libQt6(Gui|Widgets|DBus)|libgio'; then
        ldd "$bin" | grep -E 'libQt6(Gui|Widgets|DBus)|libgio'
        fail "the installed program links GUI or GIO libraries itself"
    fi
    if command -v readelf >/dev/null; then
        if readelf -d "$bin" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
            fail "installed program keeps a run path into the build tree"
        fi
    fi
    if ldd "$bin" 2>&1 | grep -q 'not found'; then
        ldd "$bin" | grep 'not found'
        fail "installed program misses shared libraries"
    fi
fi

# --- desktop entry -------------------------------------------------------------
key() { sed -n "s/^$1=//p" "$desktop" | head -n1; }
if [ -f "$desktop" ]; then
    # Even its hints count: "no main category" hides the program in the menu.
    if ! desktop-file-validate "$desktop" >"$tmp/dfv.log" 2>&1 || [ -s "$tmp/dfv.log" ]; then
        cat "$tmp/dfv.log"
        fail "desktop-file-validate rejects the desktop entry"
    fi
    exec_line=$(key Exec)
    [ -x "$prefix/bin/${exec_line%% *}" ] ||
        fail "Exec '$exec_line' does not start the installed program"
    # Opening a bitmap with the program must hand it the file.
    [[ " $exec_line " == *" %f "* || " $exec_line " == *" %F "* ]] ||
        fail "Exec '$exec_line' passes no file although MimeType is set"
    [[ ";$(key MimeType)" == *";image/bmp;"* ]] || fail "MimeType lacks image/bmp"
    icon=$(key Icon)
    [ "$icon" = "$app_id" ] || fail "Icon '$icon' is not $app_id"
    [ -s "$hicolor/scalable/apps/$icon.svg" ] || [ -s "$hicolor/48x48/apps/$icon.png" ] ||
        fail "Icon '$icon' names no installed icon"
fi

# --- autostart entry -----------------------------------------------------------
# Sessions read autostart entries from /etc/xdg/autostart (and ~/.config):
# a system-wide build puts it there; the entry names a program that may be
# gone after its package is removed (a conffile stays), so TryExec guards it.
case $autostart_dir in
/*) autostart=$destdir$autostart_dir/zentora-restore.desktop ;;
*) autostart=$prefix/$autostart_dir/zentora-restore.desktop ;;
esac
if [ ! -s "$autostart" ]; then
    fail "no autostart entry at ${autostart#"$destdir"}"
else
    if ! desktop-file-validate "$autostart" >"$tmp/dfv-auto.log" 2>&1 || [ -s "$tmp/dfv-auto.log" ]; then
        cat "$tmp/dfv-auto.log"
        fail "desktop-file-validate rejects the autostart entry"
    fi
    [ "$(sed -n 's/^TryExec=//p' "$autostart")" = zentora ] ||
        fail "the autostart entry has no TryExec=zentora"
    [ "$(sed -n 's/^Exec=//p' "$autostart")" = "zentora --restore" ] ||
        fail "the autostart entry does not run zentora --restore"
    [ -x "$prefix/bin/zentora" ] || fail "the autostart entry's zentora is not installed"
fi
configured_prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
if [ "$configured_prefix" = /usr ] || [ "$configured_prefix" = /usr/local ]; then
    [ "$autostart_dir" = /etc/xdg/autostart ] ||
        fail "a $configured_prefix build puts its autostart entry in $autostart_dir, which sessions do not read"
fi

# --- AppStream metadata ------------------------------------------------------
# Infos and pedantic notes are fine; warnings and errors are not.
if [ -f "$metainfo" ]; then
    appstreamcli validate --no-net "$metainfo" >"$tmp/as.log" 2>&1
    as_rc=$?
    if [ $as_rc -ne 0 ] || grep -Eq '^[WE]: ' "$tmp/as.log"; then
        cat "$tmp/as.log"
        fail "appstreamcli validate rejects the metainfo (exit $as_rc)"
    fi
    # The whole tree: the launchable must resolve to the installed entry.
    appstreamcli validate-tree --no-net "$prefix" >"$tmp/astree.log" 2>&1
    as_rc=$?
    if [ $as_rc -ne 0 ] || grep -Eq '^[WE]: ' "$tmp/astree.log"; then
        cat "$tmp/astree.log"
        fail "appstreamcli validate-tree rejects the installed tree (exit $as_rc)"
    fi
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
        fail "metainfo does not launch $app_id.desktop"
    grep -q "<release version=\"$version\"" "$metainfo" ||
        fail "metainfo has no release $version"
fi

# --- manual pages --------------------------------------------------------------
# English and Japanese, compressed; each renders without a warning, has its
# sections and names what the program reads.
check_manual() {
    local page=$1 lang=$2 sections=$3 text
    text=$(zcat "$page") || { fail "$page is not gzip-compressed"; return; }
    grep -n '@[A-Z_]*@' <<<"$text" && fail "$lang manual keeps unreplaced @VARIABLES@"
    if command -v groff >/dev/null; then
        LC_ALL=C.UTF-8 groff -k -man -Tutf8 -ww -z <<<"$text" 2>"$tmp/groff.log"
        if [ $? -ne 0 ] || [ -s "$tmp/groff.log" ]; then
            cat "$tmp/groff.log"
            fail "groff reports problems in the $lang manual"
        fi
        rendered=$(LC_ALL=C.UTF-8 groff -k -man -Tutf8 -P-cbou <<<"$text" 2>/dev/null)
        while IFS= read -r section; do
            grep -qx "$section" <<<"$rendered" || fail "$lang manual has no section $section"
        done <<<"$sections"
        for word in --help --version -- ZENTORA.INI ZENTORA.HLP XDG_CONFIG_HOME XDG_CURRENT_DESKTOP; do
            grep -qF -- "$word" <<<"$rendered" || fail "$lang manual does not mention $word"
        done
    else
        note "groff not installed: manual not rendered"
    fi
    # apropos/whatis read the NAME line through lexgrog.
    if command -v lexgrog >/dev/null; then
        lexgrog "$page" | grep -q '"zentora - ' || fail "lexgrog finds no NAME line in the $lang manual"
    fi
}
[ -f "$manpage" ] && check_manual "$manpage" English "NAME
SYNOPSIS
DESCRIPTION
OPTIONS
FILES
ENVIRONMENT
EXIT STATUS"
[ -f "$manpage_ja" ] && check_manual "$manpage_ja" Japanese "名前
書式
説明
オプション
ファイル
環境変数
終了ステータス"

# --- the installed program on the command line ------------------------------
# No display, and a scratch home so nothing of the user's is read or written.
# The subshell keeps bash's own note about a crashed child out of the log.
run_cli() {
    (env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run" \
        timeout 10 "$bin" "$@" >"$tmp/out" 2>"$tmp/err"; exit $?) 2>/dev/null
}
mkdir -p "$tmp/home" "$tmp/config" && mkdir -m 700 "$tmp/run"

check_cli() {  # option, extended regex the standard output must match
    local option=$1 pattern=$2 rc
    run_cli "$option"
    rc=$?
    if [ $rc -ne 0 ]; then
        if [ "$cli_mode" = strict ]; then
            cat "$tmp/err"
            fail "zentora $option exits $rc without a display"
        else
            note "zentora $option exits $rc; not checked yet"
        fi
        return
    fi
    if ! grep -Eq -- "$pattern" "$tmp/out"; then
        echo "--- stdout of zentora $option:"; cat "$tmp/out"
        fail "zentora $option prints nothing matching /$pattern/"
    fi
}
if [ -x "$bin" ]; then
    check_cli --version "^[Zz]entora ${version//./\\.}([^0-9]|$)"
    check_cli --help '--version'

    # Without a display the window cannot come up: said by the windows'
    # module, which the installed program found in its own tree.
    run_cli
    rc=$?
    [ $rc -eq 1 ] && grep -q '画面に接続できません' "$tmp/err" ||
        { cat "$tmp/err"; fail "zentora without a display exits $rc without saying why (module not found?)"; }
    # A tree without its windows' module: the program says it and ends.
    mv "$modules/libzentora-gui.so" "$tmp/gui.so"
    run_cli
    rc=$?
    mv "$tmp/gui.so" "$modules/libzentora-gui.so"
    [ $rc -eq 1 ] && grep -q 'zentora: モジュール .*libzentora-gui.so を読み込めません' "$tmp/err" ||
        { cat "$tmp/err"; fail "zentora without its windows' module exits $rc without naming it"; }
fi

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "install tree OK"
