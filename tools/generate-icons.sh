#!/usr/bin/env bash
# Builds the icon generator and redraws stylesheets/images/ from it.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja
fi
cmake --build "$build" --target icongen
"$build/tools/icongen/icongen" "$root/stylesheets/images"
