#!/usr/bin/env bash
# Runs one test on an X server of its own. Tests that run side by side on one server take each
# other's input focus: a window of one test activated while another test waits for its own.
set -uo pipefail

dir="$(mktemp -d "${TMPDIR:-/tmp}/own-display.XXXXXX")" || exit 1
mkfifo "$dir/display"
# The server picks a free display itself and names it on the pipe once it accepts clients.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
server=$!
stop() {
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    rm -rf "$dir"
}
trap stop EXIT
trap 'exit 143' TERM INT

number=""
read -r -t 60 number <"$dir/display"
if [ -z "$number" ]; then
    echo "own-display.sh: the X server did not start:" >&2
    cat "$dir/log" >&2
    exit 1
fi
# Nothing of the start is needed any more; a test killed at its time-out leaves no directory.
rm -rf "$dir"
DISPLAY=":$number" "$@"
