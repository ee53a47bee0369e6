#!/usr/bin/env bash
# VindraCheck on the demo's files and on the examples of the reference (docs/examples): the
# description files and English.lng must give no error (warnings are printed and allowed).
# Given the demo database, it checks with --connect a copy of the demo's description file whose
# connection names that database, so that every statement of the demo is prepared on it.
#   check-demo.sh SOURCE_DIR [DEMO_DB] -- CHECKER...
# CHECKER is the command that runs the checker (a Windows build runs under scripts/wine-run).
set -euo pipefail
src=$1
db=""
[ "$2" != "--" ] && { db=$2; shift; }
shift 2
if [ -z "$db" ]; then
  failed=0
  "$@" --lng "$src/samples/English.lng" "$src/samples/Vindra.ini" || failed=1
  # Each example is checked where it lies: the documents it names are looked for beside it.
  # Their databases are not reached here (the Firebird one is by docs.FirebirdExampleConnected).
  for example in "$src"/docs/examples/*.ini; do
    "$@" "$example" || failed=1
  done
  exit $failed
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$src/samples/." "$work/"
sed -i "s|^Database=@DEMO_DB@|Database=$db|" "$work/Vindra.ini"
"$@" --connect "$work/Vindra.ini"
