# Sourced by scripts/test and scripts/bench: makes sure the local Firebird 3 server runs and
# exports what the database suites read. Quiet; never exits the sourcing shell.
vindra_firebird_listening() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }

if ! vindra_firebird_listening; then
  service firebird3.0 start >/dev/null 2>&1 || true
  for _ in $(seq 50); do vindra_firebird_listening && break; sleep 0.2; done
fi

if [ -r /etc/firebird/3.0/SYSDBA.password ]; then
  VINDRA_FB_PASSWORD="$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}[[:space:]]*$/\1/p' /etc/firebird/3.0/SYSDBA.password)"
  export VINDRA_FB_PASSWORD
fi
export VINDRA_FB_HOST=127.0.0.1
export VINDRA_FB_DATA_DIR=/var/lib/firebird/3.0/data
unset -f vindra_firebird_listening
