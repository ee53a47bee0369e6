#!/usr/bin/env bash
# The Firebird example of the reference (docs/examples/firebird-phones.ini) checked with
# --connect on the local server: a database made from the example's own table script, and a
# copy of the example whose connection section names that database and the server's user.
# Its connection must connect and every statement prepare.
#   check-firebird-example.sh SOURCE_DIR CHECKER...
set -euo pipefail
src=$1
shift
: "${VINDRA_FB_PASSWORD:?not set: run the suites through scripts/test, which starts Firebird}"
host=${VINDRA_FB_HOST:-127.0.0.1}
data=${VINDRA_FB_DATA_DIR:-/var/lib/firebird/3.0/data}
tables="$src/docs/examples/firebird-phones.sql"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Made once per version of the script, under a temporary name renamed when complete.
db="$data/vindra_docs_phones_$(sha256sum "$tables" | cut -c1-16).fdb"
if [ ! -f "$db" ]; then
  rm -f "$db.building"
  {
    printf "CREATE DATABASE '%s' USER 'SYSDBA' PASSWORD '%s' DEFAULT CHARACTER SET WIN1251;\n" \
      "$host:$db.building" "$VINDRA_FB_PASSWORD"
    cat "$tables"
    printf "\nCOMMIT;\n"
  } > "$work/create.sql"
  if ! isql-fb -q -b -i "$work/create.sql" > "$work/isql.txt" 2>&1; then
    cat "$work/isql.txt" >&2
    exit 1
  fi
  mv "$db.building" "$db"
fi

# The values come from the environment, so no character of the password means anything to awk.
DB="$host:$db" awk '
  /^Database=/  { print "Database=" ENVIRON["DB"]; next }
  /^user_name=/ { print "user_name=SYSDBA"; next }
  /^password=/  { print "password=" ENVIRON["VINDRA_FB_PASSWORD"]; next }
  { print }' "$src/docs/examples/firebird-phones.ini" > "$work/Vindra.ini"
"$@" --connect "$work/Vindra.ini"
