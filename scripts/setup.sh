#!/usr/bin/env bash
# Installs what the program and its tests need, configures and builds; then, by its argument,
# starts the program ("run") or runs every test ("test"). Safe to run again.
set -euo pipefail

mode="${1:-build}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

packages=(
    cmake g++ ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-charts-dev
    qt6-declarative-dev qt6-declarative-dev-tools
    qt6-quick3d-dev qt6-quick3d-dev-tools
    qml6-module-qtquick qml6-module-qtqml qml6-module-qtqml-models
    qml6-module-qtqml-workerscript qml6-module-quick3d qml6-module-quick3d-helpers
    libqt6opengl6-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n qt6-qpa-plugins
    libgl1-mesa-dri libglx-mesa0 libegl1
    fonts-dejavu-core fonts-noto-cjk fonts-inconsolata
    xvfb xauth x11-utils xdotool
    python3
)

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${packages[@]}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$(nproc)"

case "$mode" in
run)
    cd "$root"
    exec "$build/app/HeadTracker"
    ;;
test)
    jobs="$(nproc)"
    [ "$jobs" -gt 4 ] && jobs=4
    # One real X server for every test: the widget and 3D tests draw for real through Mesa.
    xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
        ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600
    ;;
build) ;;
*)
    echo "usage: $0 [build|run|test]" >&2
    exit 2
    ;;
esac
