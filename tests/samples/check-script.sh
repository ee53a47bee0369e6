#!/usr/bin/env bash
# scripts/check on the demo's own description file, as a newcomer runs it: without --connect the
# file gives no error; with --connect every statement of the demo is prepared on the demo
# database that the placeholder stands for, the findings name the file as it was given and the
# summary counts the connection.
#   check-script.sh SOURCE_DIR
set -uo pipefail
src=$1
cd "$src"
fail() { echo "check-script: $*" >&2; exit 1; }
out=$(scripts/check samples/Vindra.ini) || fail "scripts/check samples/Vindra.ini failed: $out"
printf '%s\n' "$out"
out=$(scripts/check samples/Vindra.ini --connect) || fail "the demo's file does not check connected: $out"
printf '%s\n' "$out"
printf '%s\n' "$out" | grep -q '^VindraCheck: 0 errors, .*; 1 connection tried, [1-9][0-9]* statements prepared$' ||
  fail "no summary of a connected check"
# Every finding names the file as given, none a copy of it.
if printf '%s\n' "$out" | grep -v '^VindraCheck: ' | grep -v '^samples/Vindra.ini:' | grep -q .; then
  fail "a finding names another file"
fi
exit 0
