#!/usr/bin/env bash
# Every ```ini block of the reference (docs/*.md) is a run of whole lines of one of the files
# it explains: the examples in docs/examples and the demo's files in samples (code page 1251).
# So the text a reader copies from the reference is the text that samples.Check checks.
#   check-quoted-examples.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The files quoted from, as UTF-8 lines without CR, named quoted-N.
n=0
for f in "$src"/docs/examples/*.ini "$src"/docs/examples/*.lng "$src"/samples/*.ini "$src"/samples/*.lng; do
  [ -e "$f" ] || continue
  n=$((n + 1))
  case "$f" in
    "$src"/samples/*) iconv -f CP1251 -t UTF-8 "$f" | tr -d '\r' > "$work/quoted-$n" ;;
    *) tr -d '\r' < "$f" > "$work/quoted-$n" ;;
  esac
done

awk '
  FILENAME ~ /\/quoted-[0-9]+$/ {
    if (!(FILENAME in count)) { files[++fileCount] = FILENAME; count[FILENAME] = 0 }
    line[FILENAME, ++count[FILENAME]] = $0
    next
  }
  function quoted(   f, file, start, j) {
    for (f = 1; f <= fileCount; ++f) {
      file = files[f]
      for (start = 1; start + size - 1 <= count[file]; ++start) {
        for (j = 1; j <= size && line[file, start + j - 1] == block[j]; ++j) {}
        if (j > size) return 1
      }
    }
    return 0
  }
  inside && /^```[ \t]*$/ {
    inside = 0
    ++blocks
    if (!quoted()) { printf "%s:%d: this block is no run of lines of an example file\n", FILENAME, opened; bad = 1 }
    next
  }
  inside { block[++size] = $0; next }
  /^```ini[ \t]*$/ { inside = 1; size = 0; opened = FNR }
  END {
    if (blocks == 0) { print "no ```ini block found in the reference"; exit 1 }
    printf "%d quoted blocks checked\n", blocks
    exit bad
  }' "$work"/quoted-* "$src"/docs/*.md
