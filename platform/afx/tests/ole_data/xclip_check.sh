#!/usr/bin/env bash
# The Windows clipboard our data classes use is the display's: text set with
# xclip is read by COleDataObject, and text put there by COleDataSource is read
# by xclip. Arguments: the source tree and the build tree.
set -euo pipefail
src=$1
build=$2
. "$src/tools/lib/winenv.sh"
orva_need_display "$build"
exe="$build/bin/afx_ole_data_test.exe"

printf 'set by xclip' | xclip -selection clipboard -i
ORVA_XCLIP_EXPECT="set by xclip" "$build/wine-emu.sh" "$exe" --gtest_filter=OleXclip.ReadsTextOfTheDisplay

ORVA_XCLIP_SET="put by the data source" "$build/wine-emu.sh" "$exe" --gtest_filter=OleXclip.PutsTextForTheDisplay
for i in $(seq 1 50); do
  got=$(timeout 5 xclip -selection clipboard -o 2>/dev/null || true)
  [ "$got" = "put by the data source" ] && { echo "xclip read: $got"; exit 0; }
  sleep 0.1
done
echo "xclip read '$got', expected 'put by the data source'" >&2
exit 1
