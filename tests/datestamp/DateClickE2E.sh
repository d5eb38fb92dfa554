#!/usr/bin/env bash
# The real program under an X server: "@" opens the date window, a date button
# puts that day's text on the real CLIPBOARD selection.
set -euo pipefail
BIN=$1
DIR=$(mktemp -d)
cd "$DIR"
export QT_QPA_PLATFORM=xcb
"$BIN" >/dev/null 2>&1 &
PID=$!
trap 'kill $PID 2>/dev/null || true; wait $PID 2>/dev/null || true; rm -rf "$DIR"' EXIT

# Polls for a window by title; hidden windows count only when asked.
find_window() {
    local name=$1 visible=$2
    for _ in $(seq 100); do
        local w
        w=$(xdotool search $visible --name "$name" 2>/dev/null | head -1 || true)
        if [ -n "$w" ]; then
            echo "$w"
            return 0
        fi
        sleep 0.1
    done
    echo "no window '$name'" >&2
    return 1
}

find_window 'Nurevo$' '' >/dev/null
# A second start in the same folder shows the first one's main window.
"$BIN" >/dev/null 2>&1
MAIN=$(find_window 'Nurevo$' --onlyvisible)
# "@" is at 6900, 600 twips in the client area: 460, 40 pixels.
xdotool mousemove --window "$MAIN" 468 50 click 1
DATA=$(find_window 'いろいろな様式日付' --onlyvisible)
# Command(4), "平成" + Heisei year + MM + DD, at 120, 2460 twips: 8, 164 pixels.
xdotool mousemove --window "$DATA" 60 172 click 1
EXPECTED=$(printf '平成%d年%s月%s日' $(( $(date +%Y) - 1988 )) "$(date +%m)" "$(date +%d)")
for _ in $(seq 50); do
    GOT=$(xclip -o -selection clipboard 2>/dev/null || true)
    if [ "$GOT" = "$EXPECTED" ]; then
        echo "clipboard: $GOT"
        exit 0
    fi
    sleep 0.1
done
echo "clipboard holds '$GOT', expected '$EXPECTED'" >&2
exit 1
