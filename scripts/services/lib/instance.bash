# Helpers of the services that run a private database instance (postgresql.sh, mariadb.sh):
# sourced by them, never on its own. Each instance lives in a folder of its own under
# build/services/ (VINDRA_SERVICES_DIR moves it), keeps its port and password there, and is
# made once and reused; whoever starts it registers how to stop it in VINDRA_SERVICE_STOPS,
# which vindra_stop_services runs (scripts/test and scripts/bench call it from their trap).

VINDRA_SERVICE_STOPS=("${VINDRA_SERVICE_STOPS[@]}")

# build/services/ of the checkout; a cache folder of its own under /var/tmp when the servers'
# users cannot reach into the checkout (a clone under /root).
vindra_services_dir() {
  local root
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
  if [ -n "${VINDRA_SERVICES_DIR:-}" ]; then
    echo "$VINDRA_SERVICES_DIR"
  elif vindra_as nobody test -x "$root" 2>/dev/null; then
    echo "$root/build/services"
  else
    echo "/var/tmp/vindra-services-$(printf '%s' "$root" | cksum | cut -d' ' -f1)"
  fi
}

vindra_listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# A loopback port no one listens on, tried from a number that the folder's path gives, so
# instances of several checkouts seldom try the same ones; below the ports the system hands out
# to outgoing connections (32768 and up).
vindra_free_port() {
  local start port
  start=$((20000 + $(printf '%s' "$1" | cksum | cut -d' ' -f1) % 12000))
  for port in $(seq "$start" $((start + 200))); do
    vindra_listening "$port" || { echo "$port"; return 0; }
  done
  return 1
}

# Runs a command as a system user (the servers refuse to run as root).
vindra_as() {
  local user=$1
  shift
  if [ "$(id -u)" -eq 0 ]; then runuser -u "$user" -- "$@"; else sudo -u "$user" -- "$@"; fi
}

vindra_new_password() { head -c 18 /dev/urandom | base64 | tr -d '/+='; }

# The demo database of scripts/demo (SQLite, made from samples/demo.sql when missing or older),
# so the servers load the very rows the demo shows.
vindra_demo_sqlite() {
  local root
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
  "$root/scripts/demo" --make-db 2>/dev/null
}

# The demo's permanent tables and indexes: the CREATE statements of samples/demo.sql, each up
# to the line that ends it; temporary tables are left out.
vindra_demo_ddl() {
  local root
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
  awk '/^CREATE (TABLE|INDEX)/ { on = 1 } on { print } on && /;[[:space:]]*(--.*)?$/ { on = 0 }' "$root/samples/demo.sql"
}

vindra_demo_tables() { echo REGIONS CITIES STREETS SERVICES PAYMENTS; }

# The rows of a demo table as CSV, nulls written \N, in the order of its columns.
vindra_demo_csv() {
  sqlite3 -bail "$1" ".mode csv" ".nullvalue '\\N'" "SELECT * FROM $2;"
}

# Runs the stops registered by the services this shell started, the last started first.
vindra_stop_services() {
  local i
  for ((i = ${#VINDRA_SERVICE_STOPS[@]} - 1; i >= 0; i--)); do eval "${VINDRA_SERVICE_STOPS[i]}" || true; done
  VINDRA_SERVICE_STOPS=()
}
