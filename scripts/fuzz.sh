#!/usr/bin/env bash
# Builds one of the store's libFuzzer targets with clang and the address and
# undefined-behaviour sanitizers, and runs it for a bounded time.
#   scripts/fuzz.sh [seconds] [target]      (default 60 s, fuzz_store)
# Targets are the files fuzz/<target>.cpp: fuzz_store (decoding, parsing,
# lookups, the scan) and fuzz_consistency (a change alters exactly one entry).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
target="${2:-fuzz_store}"
source_file="$root/fuzz/$target.cpp"
[ -f "$source_file" ] || { echo "no such fuzz target: $target (fuzz/*.cpp)" >&2; exit 2; }
out="${FUZZ_BUILD:-$root/fuzz-build}"
work="$out/$target"
mkdir -p "$work/corpus" "$work/artifacts"

cxxflags=(-std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer
          -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
          -Wall -Wextra -I"$root/src" -I"$root/tests/support/store")
read -r -a qtflags <<< "$(pkg-config --cflags Qt6Core)"
read -r -a qtlibs <<< "$(pkg-config --libs Qt6Core)"

sources=("$source_file")
# The store, and the model of its file that the targets hold it against.
for f in "$root"/src/store/*.cpp "$root"/tests/support/store/*.cpp; do
  sources+=("$f")
done

echo "Building $work/$target"
clang++ "${cxxflags[@]}" "${qtflags[@]}" "${sources[@]}" "${qtlibs[@]}" -o "$work/$target"

# Real files to start from: the program's own, the Windows layout in code
# page 932, and the odd ones users have (both targets read a whole input as
# a settings file; fuzz_consistency takes the change from its last bytes).
seed="$work/corpus"
printf '[System]\nWidth=6000\nFontName=IPAGothic\n[BitMapDB]\n/home/u/a.bmp=Sea,Summer,2\n' > "$seed/linux.ini"
printf '[System]\r\nWidth=6000\r\n[BitMapDB]\r\nc:\\windows\\umi.bmp=\x8a\x43,\x89\xc4,2\r\nc:\\\x83\x5c\\a.bmp=\x83\x5c,,1\r\n' > "$seed/windows.ini"
printf '\xef\xbb\xbf[s]\rk=" v "\r[t]\nx=1' > "$seed/mixed.ini"
printf '[BitMapDB]\r\n/p/a.bmp=\x8a\x43,,1\r\n/p/b.bmp=\xc3\xa9,pair,0\r\n/p/c.bmp=Caf\xc3\xa9,utf-8,2\r\n/p/d.bmp=\xff\xfd,none,1\r\n/p/e.bmp=A,\x81\x7d5\x81\x8b,1\r\n' > "$seed/legacy-mixed.ini"
printf '[BitMapDB]\n/p/a.bmp=A,,1\n\n[Other]\nfoo=bar\n/p/b.bmp=B,c,2\n[ System ]\nFontName=Sans,Bold\n[System]\nWidth=1\n/p/c.bmp=C,,1\n' > "$seed/sections.ini"
printf '[BitMapDB] \n/p/lost.bmp=Lost,c,1\n[bitmapdb]\r/p/a.bmp=A,c,1\r/p/a.bmp=A,c,1\r/p/b.bmp=a,c,1' > "$seed/headers.ini"
# fuzz_store writes its third line as the value of its second in the section
# its first names: a value in quotes, with blanks and ^Z about it.
printf '[System]\nFontName\n \t" Sans "\x1a\n' > "$seed/written.ini"
{ printf '\xff\xfe'; printf '[System]\r\nWidth=1\r\n[BitMapDB]\r\n/p/sea.bmp=\346\265\267,,2\r\n/p/a.bmp=A,c,1' | iconv -f UTF-8 -t UTF-16LE; } > "$seed/utf16.ini"

echo "Running $target for ${seconds}s"
# Ignoring leaks: Qt's one-time allocations at exit are not ours to free.
ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}" \
  "$work/$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
    -dict="$root/fuzz/store.dict" \
    -artifact_prefix="$work/artifacts/" "$seed"
