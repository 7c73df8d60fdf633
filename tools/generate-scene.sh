#!/usr/bin/env bash
# Regenerates the 3D view's assets under quickview/: meshes/model.mesh (through balsam),
# images/model.bmp, images/skybox.hdr and images/skybox.ktx, the sky box's light probe
# prefiltered by balsam. The output is committed; run this after changing a generator.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
images="$here/../quickview/images"
balsam="${BALSAM:-/usr/lib/qt6/bin/balsam}"
python3 "$here/gen_textures.py"
python3 "$here/gen_model.py" "$@"
if [ -x /usr/lib/qt6/bin/meshdebug ]; then
    QT_QPA_PLATFORM=offscreen /usr/lib/qt6/bin/meshdebug "$here/../quickview/meshes/model.mesh" 2>&1 |
        grep -E '^\s*(name|subset count|stride|fileVersion):' || true
fi

# Qt Quick 3D prefilters an .hdr light probe on the GUI thread before the first frame, which
# takes a minute of CPU with a software renderer; a .ktx baked here is loaded as it is.
# Baking renders, so balsam needs an OpenGL context: an X server of its own.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
MESA_SHADER_CACHE_DISABLE=true QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 640x480x24 -nolisten tcp" \
    "$balsam" --outputPath "$work" "$images/skybox.hdr" >"$work/balsam.log" 2>&1 ||
    { cat "$work/balsam.log" >&2; exit 1; }
if [ ! -s "$work/skybox.ktx" ]; then
    cat "$work/balsam.log" >&2
    echo "balsam wrote no skybox.ktx" >&2
    exit 1
fi
mv "$work/skybox.ktx" "$images/skybox.ktx"
echo "light probe: $(stat -c %s "$images/skybox.ktx") bytes"
