#!/usr/bin/env bash
# The shipping 32-bit DLL, read from its file: exactly the five exports under their plain
# names, each removing its own arguments (stdcall), and no imports beyond the system's DLLs.
set -euo pipefail
dll="$1"
objdump=i686-w64-mingw32-objdump
fail() { echo "FAIL: $*"; exit 1; }

exports=$($objdump -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | tail -n +2 | grep -oE '\] [A-Za-z_@0-9]+' | cut -c3- | sort | tr '\n' ' ')
[ "$exports" = "PluginCall PluginDone PluginErrorDescr PluginInit PluginInstallInfo " ] || fail "exports are: $exports"

# Each export's code: from its address in the export table to the next symbol; every ret in it
# must remove the argument bytes of its signature.
declare -A expected=([PluginInstallInfo]="ret" [PluginInit]='ret    $0xc' [PluginDone]='ret    $0x4'
                     [PluginCall]='ret    $0xc' [PluginErrorDescr]='ret    $0x10')
disasm=$(mktemp)
trap 'rm -f "$disasm"' EXIT
$objdump -d "$dll" > "$disasm"
for name in "${!expected[@]}"; do
  body=$(awk -v n="$name" '$0 ~ "^[0-9a-f]+ <_?"n"(@[0-9]+)?>:$" {p=1; next} p && /^[0-9a-f]+ </ {exit} p' "$disasm")
  [ -n "$body" ] || fail "no code for $name"
  rets=$(echo "$body" | grep -oE 'ret[ ]*(\$0x[0-9a-f]+)?' | sort -u)
  [ -n "$rets" ] || fail "$name has no ret"
  while read -r r; do
    [ "$r" = "${expected[$name]}" ] || fail "$name returns with '$r', expected '${expected[$name]}'"
  done <<< "$rets"
done

imports=$($objdump -p "$dll" | grep 'DLL Name:' | awk '{print tolower($3)}' | sort -u)
for i in $imports; do
  case "$i" in
    kernel32.dll|user32.dll|gdi32.dll|comctl32.dll|comdlg32.dll|advapi32.dll|ole32.dll|oleaut32.dll|shell32.dll|shlwapi.dll|msvcrt.dll|odbc32.dll|uxtheme.dll|msimg32.dll|riched20.dll|msftedit.dll|version.dll|ws2_32.dll) ;;
    *) fail "imports $i" ;;
  esac
done
echo "ok: five stdcall exports, system imports only ($(echo $imports | tr '\n' ' '))"
