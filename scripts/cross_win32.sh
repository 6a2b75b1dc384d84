#!/usr/bin/env bash
# Builds the Windows-only code with the mingw-w64 cross compiler, so it at least compiles on every
# change: every source of src/platform/win32/, the resource script (icon, version block, manifest),
# and a small console program that checks the Windows conversions against the portable ones. The
# program also runs when wine is installed. Exit code 77 (skipped) without the cross compiler.
#   scripts/cross_win32.sh [output folder]
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$src/build/win32}"
cxx=x86_64-w64-mingw32-g++
windres=x86_64-w64-mingw32-windres
if ! command -v "$cxx" >/dev/null || ! command -v "$windres" >/dev/null; then
  echo "skipped: $cxx not installed (scripts/deps.sh installs it)"
  exit 77
fi
mkdir -p "$out"
flags=(-std=c++20 -O1 -Wall -Wextra -Werror -DUNICODE -D_UNICODE -D_WIN32_WINNT=0x0A00 -I"$src/src")
objects=()
for f in "$src"/src/platform/win32/*.cpp; do
  o="$out/$(basename "$f" .cpp).o"
  "$cxx" "${flags[@]}" -c "$f" -o "$o"
  objects+=("$o")
done
"$windres" -I "$src/src/platform/win32" "$src/src/platform/win32/orvanta.rc" -O coff -o "$out/orvanta_res.o"
"$cxx" "${flags[@]}" "$src/tests/platform/win32_selftest.cpp" "${objects[@]}" "$out/orvanta_res.o" \
  -o "$out/win32_selftest.exe" -static -ldwmapi -lole32 -lshell32 -ladvapi32
echo "built $out/win32_selftest.exe"
if command -v wine >/dev/null; then
  WINEDEBUG=-all timeout 120 wine "$out/win32_selftest.exe" "" "a b" "Oʻzbek"
fi
