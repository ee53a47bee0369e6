#!/usr/bin/env bash
# The demo host under wine with the demo's description file: it ends by itself at its exit time
# while the plug-in's topic menu is open with a sub-menu (a menu's loop ignores the quit
# message), and it refuses an unknown key name with exit code 2.
#   demo-host-ends.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1
source=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$build/Vindra.dll" "$build/tools/DemoHost.exe" "$source/samples/Vindra.ini" "$dir/"
cd "$dir" || exit 1
# A host that hangs is stopped after a minute and fails the test with status 124.
run() { timeout 60 "$source/scripts/wine-run" DemoHost.exe --plugin Vindra.dll "$@"; }

run --topic "" --menu-keys 3 --exit-after 3000
status=$?
[ "$status" -eq 0 ] || { echo "with the menu open the host ended with status $status"; exit 1; }

run --topic "" --keys "{ENTER}{NOSUCHKEY}" --exit-after 3000 2> err.txt
status=$?
if [ "$status" -ne 2 ] || ! grep -q "unknown key {NOSUCHKEY}" err.txt; then
  echo "an unknown key name: status $status"
  cat err.txt
  exit 1
fi
echo "the demo host ended by itself"
