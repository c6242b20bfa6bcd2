#!/usr/bin/env bash
# Packs the build with CPack into a scratch folder and checks the Debian
# package: its name, its control fields with the computed library
# dependencies, files owned by root, and the help file in the folder the
# program was built to look in.
#
# usage: deb_test.sh BUILD_DIR VERSION INSTALL_PREFIX DATADIR MODULEDIR [AUTOSTART_DIR]
set -uo pipefail

build=${1:?build dir} version=${2:?version} prefix=${3:?install prefix} datadir=${4:?data dir}
moduledir=${5:?module dir} autostart_dir=${6:-}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log"
    echo "FAIL: cpack"
    exit 1
fi

arch=$(dpkg --print-architecture)
deb=$tmp/out/zentora_${version}_${arch}.deb
if [ ! -f "$deb" ]; then
    ls -l "$tmp/out"
    echo "FAIL: cpack made no zentora_${version}_${arch}.deb"
    exit 1
fi

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = zentora ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[[ "$(field Maintainer)" == *"<zentora@example.org>" ]] || fail "Maintainer is '$(field Maintainer)'"
[ -n "$(field Section)" ] || fail "no Section"
[ -n "$(field Description)" ] || fail "no Description"
# dpkg-shlibdeps must have run: the Qt and C libraries are named with versions,
# those of the modules the program loads on demand too (Qt Widgets, GIO).
depends=$(field Depends)
for lib in libc6 libqt6core6 libqt6widgets6 libglib2.0-0; do
    [[ ", $depends" =~ ,\ $lib\ \(\>=\ [^\)]+\) ]] || fail "Depends lacks a versioned $lib: '$depends'"
done
# Qt's dialogs are in Japanese only with Qt's translations.
[[ ", $depends," == *", qt6-translations-l10n,"* ]] || fail "Depends lacks qt6-translations-l10n: '$depends'"
recommends=$(field Recommends)
[[ ", $recommends," == *", qt6-wayland,"* ]] || fail "Recommends lacks qt6-wayland: '$recommends'"
[[ "$recommends" == *fonts-ipafont-gothic* ]] || fail "Recommends lacks a Japanese font: '$recommends'"

# A package whose files belong to the builder's user would hand them to
# whoever has that id on the target machine.
if dpkg-deb --contents "$deb" | awk '$2 != "root/root"' | grep -q .; then
    dpkg-deb --contents "$deb" | awk '$2 != "root/root"'
    fail "package holds files not owned by root"
fi

dpkg-deb --extract "$deb" "$tmp/root" || fail "dpkg-deb cannot unpack the package"
for f in "$prefix/bin/zentora" \
         "$datadir/ZENTORA.HLP" \
         "$prefix/share/applications/org.zentora.Zentora.desktop" \
         "$prefix/share/metainfo/org.zentora.Zentora.metainfo.xml" \
         "$prefix/share/icons/hicolor/48x48/apps/org.zentora.Zentora.png" \
         "$prefix/share/man/man1/zentora.1.gz" "$prefix/share/man/ja/man1/zentora.1.gz" \
         "$prefix/share/doc/zentora/changelog.gz" \
         "$moduledir/libzentora-gui.so" \
         "$moduledir/libzentora-desktops.so" "$moduledir/libzentora-pictures.so"; do
    [ -s "$tmp/root$f" ] || fail "package lacks $f"
done
[ -x "$tmp/root$prefix/bin/zentora" ] || fail "packaged program is not executable"
if [ ! -f "$tmp/root$datadir/ZENTORA.HLP" ]; then
    found=$(cd "$tmp/root" && find . -name ZENTORA.HLP | sed 's/^\.//')
    fail "the program looks for its help in $datadir, the package puts it at '${found:-nowhere}'"
fi

# The autostart entry under /etc is a conffile, kept after `apt remove`:
# TryExec keeps a login from running the removed program.
case $autostart_dir in
/*)
    entry=$autostart_dir/zentora-restore.desktop
    [ -s "$tmp/root$entry" ] || fail "package lacks $entry"
    grep -qx 'TryExec=zentora' "$tmp/root$entry" 2>/dev/null || fail "$entry has no TryExec=zentora"
    dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles 2>/dev/null | grep -qx "$entry" ||
        fail "$entry is not a conffile"
    ;;
esac

# lintian finds no error in the package as `make deb` makes it: packed again
# for /usr, where a Debian package installs (this build may be for another
# prefix, which lintian rightly rejects).
if command -v lintian >/dev/null; then
    if cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/usr" \
            -D CPACK_PACKAGING_INSTALL_PREFIX=/usr >"$tmp/cpack-usr.log" 2>&1; then
        lintian "$tmp/usr/zentora_${version}_${arch}.deb" >"$tmp/lintian.log" 2>&1
        if grep -q '^E:' "$tmp/lintian.log"; then
            grep '^E:' "$tmp/lintian.log"
            fail "lintian reports errors"
        fi
    else
        cat "$tmp/cpack-usr.log"
        fail "cpack for /usr"
    fi
else
    fail "lintian is not installed (Debian package lintian)"
fi

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "package $(basename "$deb") OK"
