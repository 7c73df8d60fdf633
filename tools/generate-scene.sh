#!/usr/bin/env bash
# Regenerates the 3D view's assets under quickview/: meshes/model.mesh (through balsam),
# images/model.bmp and images/skybox.hdr. The output is committed; run this after changing a
# generator.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
python3 "$here/gen_textures.py"
python3 "$here/gen_model.py" "$@"
if [ -x /usr/lib/qt6/bin/meshdebug ]; then
    QT_QPA_PLATFORM=offscreen /usr/lib/qt6/bin/meshdebug "$here/../quickview/meshes/model.mesh" 2>&1 |
        grep -E '^\s*(name|subset count|stride|fileVersion):' || true
fi
