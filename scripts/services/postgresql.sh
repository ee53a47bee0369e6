# Sourced by scripts/test and scripts/bench: a private PostgreSQL instance for the database
# suites, not the system's own cluster. Its cluster lives in build/services/postgresql/ (see
# vindra_services_dir; made once and kept), listens on 127.0.0.1 at a port of its own, and holds
# the demo's rows in the database vindra_demo (loaded once, again when the demo database is made
# anew). Starts it when it is not running and registers its stop; exports VINDRA_PG_HOST, _PORT,
# _USER, _PASSWORD and _DATABASE, which the suites read. Quiet; never exits the sourcing shell.
# When something fails, VINDRA_PG_PROBLEM says what and the suites that need the server fail
# with it.
source "$(dirname "${BASH_SOURCE[0]}")/lib/instance.bash"

vindra_pg_setup() {
  local dir bin port password data
  dir="$(vindra_services_dir)/postgresql"
  data="$dir/cluster"
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  [ -x "$bin/pg_ctl" ] || { vindra_problem="PostgreSQL is not installed (scripts/setup installs it)"; return 1; }

  if [ ! -f "$data/PG_VERSION" ]; then
    rm -rf "$dir" && mkdir -p "$dir" || { vindra_problem="cannot make $dir"; return 1; }
    vindra_new_password > "$dir/password"
    chown -R postgres: "$dir" && chmod 700 "$dir" || { vindra_problem="cannot hand $dir to postgres"; return 1; }
    vindra_as postgres "$bin/initdb" -D "$data" -U vindra --pwfile="$dir/password" -A scram-sha-256 \
      -E UTF8 --locale=C.UTF-8 > "$dir/initdb.log" 2>&1 || { vindra_problem="initdb failed: see $dir/initdb.log"; return 1; }
  fi
  password=$(cat "$dir/password")
  port=$(cat "$dir/port" 2>/dev/null)

  if ! vindra_as postgres "$bin/pg_ctl" -D "$data" status > /dev/null 2>&1; then
    if [ -z "$port" ] || vindra_listening "$port"; then
      port=$(vindra_free_port "$dir") || { vindra_problem="no free port for PostgreSQL"; return 1; }
      echo "$port" > "$dir/port"
    fi
    # No Unix socket in the system's folder: the instance is reached on its port only.
    vindra_as postgres "$bin/pg_ctl" -D "$data" -l "$dir/server.log" -w -t 60 \
      -o "-p $port -c listen_addresses=127.0.0.1 -c unix_socket_directories='$dir' -c fsync=off" start \
      > /dev/null 2>&1 || { vindra_problem="PostgreSQL did not start: see $dir/server.log"; return 1; }
    VINDRA_SERVICE_STOPS+=("vindra_as postgres '$bin/pg_ctl' -D '$data' -m fast -w stop > /dev/null 2>&1")
  fi

  export VINDRA_PG_HOST=127.0.0.1 VINDRA_PG_PORT="$port" VINDRA_PG_USER=vindra VINDRA_PG_PASSWORD="$password"
  export VINDRA_PG_DATABASE=vindra_demo
  vindra_pg_load_demo "$dir"
}

vindra_psql() {
  PGPASSWORD="$VINDRA_PG_PASSWORD" psql -X -q -v ON_ERROR_STOP=1 -h "$VINDRA_PG_HOST" -p "$VINDRA_PG_PORT" \
    -U "$VINDRA_PG_USER" "$@"
}

# The demo's tables as samples/demo.sql makes them (its CREATE statements read the same in
# PostgreSQL), filled with the rows of the SQLite demo database.
vindra_pg_load_demo() {
  local dir=$1 sqlite table
  sqlite=$(vindra_demo_sqlite) || { vindra_problem="the demo database could not be made (scripts/demo --make-db)"; return 1; }
  [ -f "$dir/demo.loaded" ] && [ ! "$sqlite" -nt "$dir/demo.loaded" ] && return 0
  rm -f "$dir/demo.loaded"
  {
    vindra_psql -d postgres -c "DROP DATABASE IF EXISTS vindra_demo" -c "CREATE DATABASE vindra_demo" &&
      vindra_demo_ddl | vindra_psql -d vindra_demo &&
      for table in $(vindra_demo_tables); do
        vindra_demo_csv "$sqlite" "$table" | vindra_psql -d vindra_demo -c "\\copy $table FROM STDIN (FORMAT csv, NULL '\\N')" ||
          return 1
      done &&
      vindra_psql -d vindra_demo -c "ANALYZE"
  } > "$dir/demo.log" 2>&1 || { vindra_problem="loading the demo data failed: see $dir/demo.log"; return 1; }
  touch "$dir/demo.loaded"
}

unset VINDRA_PG_PROBLEM
vindra_problem=""
vindra_pg_setup || export VINDRA_PG_PROBLEM="${vindra_problem:-the PostgreSQL instance could not be set up}"
unset -f vindra_pg_setup vindra_pg_load_demo vindra_psql
unset vindra_problem
