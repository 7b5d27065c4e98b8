#!/usr/bin/env bash
# Text set on the display's clipboard with xclip is pasted into a Wyse session
# and reaches the host. Arguments: the source tree and the build tree.
set -euo pipefail
src=$1
build=$2
. "$src/tools/lib/winenv.sh"
orva_need_display "$build"
text="pasted from xclip $$"
# xclip serves the selection in the foreground until it is ended here.
printf '%s' "$text" | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
xclip_pid=$!
trap 'kill $xclip_pid 2>/dev/null || true' EXIT
for i in $(seq 1 50); do
  [ "$(timeout 5 xclip -selection clipboard -o 2>/dev/null || true)" = "$text" ] && break
  sleep 0.1
done
ORVA_XCLIP_EXPECT="$text" "$build/wine-emu.sh" "$build/bin/textterm_session_commands_test.exe" \
  --gtest_filter=SessionPaste.TextOfTheDisplaysClipboard
