#!/usr/bin/env bash
# Installs what the program and its tests need, configures and builds; then, by its argument,
# starts the program ("run") or runs every test ("test"). Safe to run again: packages already
# installed are not fetched again, so a second run needs neither the network nor root.
#
# "test" is what CI runs: the build with warnings as errors and its tests, a second build with
# AddressSanitizer and UndefinedBehaviorSanitizer and the tests that do not draw the 3D view,
# and the fuzz targets for a bounded number of runs.
set -euo pipefail

mode="${1:-build}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
sanitize_build="${SANITIZE_BUILD_DIR:-$root/build-sanitize}"
fuzz_build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"

case "$mode" in
build | run | test) ;;
*)
    echo "usage: $0 [build|run|test]" >&2
    exit 2
    ;;
esac

# ctest's limit for a whole test; the tests' own TIMEOUT is set from the same number.
test_timeout=600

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
    libbenchmark-dev
)
if [ "$mode" = test ]; then
    packages+=(
        xvfb xauth x11-utils xdotool
        python3
        clang-14 libclang-rt-14-dev
    )
fi

missing=()
for package in "${packages[@]}"; do
    status="$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)"
    [ "$status" = installed ] || missing+=("$package")
done

if [ "${#missing[@]}" -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then
        as_root=()
    elif command -v sudo >/dev/null 2>&1; then
        as_root=(sudo)
    else
        echo "setup.sh: missing packages: ${missing[*]}" >&2
        echo "Install them as root, then run this script again:" >&2
        echo "    apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    echo "setup.sh: installing ${missing[*]}"
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

jobs="$(nproc)"
werror=OFF
[ "$mode" = test ] && werror=ON

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHEADTRACKER_WERROR="$werror" -DHEADTRACKER_TEST_TIMEOUT="$test_timeout"
cmake --build "$build" --parallel "$jobs"

case "$mode" in
run)
    cd "$root"
    exec "$build/app/HeadTracker"
    ;;
test)
    ctest_jobs="$jobs"
    [ "$ctest_jobs" -gt 4 ] && ctest_jobs=4
    # Each test starts an X server of its own (tests/support/own-display.sh): the widget and 3D
    # tests draw for real through Mesa.
    ctest --test-dir "$build" --output-on-failure --parallel "$ctest_jobs" \
        --timeout "$test_timeout"

    # The 3D view is left out here: Mesa's software renderer under the sanitizers takes
    # minutes for one frame, and it is third-party code that the sanitizers do not see into.
    cmake -S "$root" -B "$sanitize_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DHEADTRACKER_SANITIZE=ON -DHEADTRACKER_WERROR=ON -DHEADTRACKER_BENCH=OFF \
        -DHEADTRACKER_TEST_TIMEOUT="$test_timeout"
    cmake --build "$sanitize_build" --parallel "$jobs"
    ctest --test-dir "$sanitize_build" --output-on-failure --parallel "$ctest_jobs" \
        --timeout "$test_timeout" --label-exclude scene3d

    cmake -S "$root/fuzz" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++-14 -DHEADTRACKER_TEST_TIMEOUT="$test_timeout"
    cmake --build "$fuzz_build" --parallel "$jobs"
    ctest --test-dir "$fuzz_build" --output-on-failure --timeout "$test_timeout"
    ;;
esac
