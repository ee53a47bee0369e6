# Sourced by scripts/test and scripts/bench: a private MariaDB instance for the database
# suites, not the system's own server. Its data lives in build/services/mariadb/ (see
# vindra_services_dir; made once and kept); it listens on 127.0.0.1 at a port of its own and
# holds the demo's rows in the database vindra_demo (loaded once, again when the demo database
# is made anew). Starts it when it is not running and registers its stop; exports
# VINDRA_MARIADB_HOST, _PORT, _USER, _PASSWORD and _DATABASE, which the suites read. Quiet;
# never exits the sourcing shell. When something fails, VINDRA_MARIADB_PROBLEM says what and
# the suites that need the server fail with it.
source "$(dirname "${BASH_SOURCE[0]}")/lib/instance.bash"

vindra_mariadb_setup() {
  local dir port password data socket
  dir="$(vindra_services_dir)/mariadb"
  data="$dir/data"
  socket="$dir/server.sock"
  command -v mariadbd > /dev/null || [ -x /usr/sbin/mariadbd ] ||
    { vindra_problem="MariaDB is not installed (scripts/setup installs it)"; return 1; }

  if [ ! -f "$dir/ready" ]; then
    rm -rf "$dir" && mkdir -p "$dir" || { vindra_problem="cannot make $dir"; return 1; }
    vindra_new_password > "$dir/password"
    chown -R mysql: "$dir" || { vindra_problem="cannot hand $dir to mysql"; return 1; }
    mariadb-install-db --no-defaults --datadir="$data" --user=mysql --auth-root-authentication-method=socket \
      --skip-test-db > "$dir/install.log" 2>&1 || { vindra_problem="mariadb-install-db failed: see $dir/install.log"; return 1; }
  fi
  password=$(cat "$dir/password")
  port=$(cat "$dir/port" 2>/dev/null)

  if ! { [ -S "$socket" ] && mariadb-admin --no-defaults --socket="$socket" -u root ping > /dev/null 2>&1; }; then
    if [ -z "$port" ] || vindra_listening "$port"; then
      port=$(vindra_free_port "$dir") || { vindra_problem="no free port for MariaDB"; return 1; }
      echo "$port" > "$dir/port"
    fi
    # Its own session, so that the server outlives neither a terminal nor the sourcing shell's
    # job control; scripts/test stops it.
    setsid /usr/sbin/mariadbd --no-defaults --datadir="$data" --user=mysql --bind-address=127.0.0.1 --port="$port" \
      --socket="$socket" --pid-file="$dir/server.pid" --log-error="$dir/server.log" --skip-name-resolve \
      --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci --innodb-flush-log-at-trx-commit=0 \
      < /dev/null > /dev/null 2>&1 &
    local _
    for _ in $(seq 300); do
      mariadb-admin --no-defaults --socket="$socket" -u root ping > /dev/null 2>&1 && break
      sleep 0.2
    done
    mariadb-admin --no-defaults --socket="$socket" -u root ping > /dev/null 2>&1 ||
      { vindra_problem="MariaDB did not start: see $dir/server.log"; return 1; }
    VINDRA_SERVICE_STOPS+=("mariadb-admin --no-defaults --socket='$socket' -u root shutdown > /dev/null 2>&1")
  fi

  if [ ! -f "$dir/ready" ]; then
    vindra_mariadb_root "$socket" -e "CREATE USER 'vindra'@'127.0.0.1' IDENTIFIED BY '$password';
      GRANT ALL ON *.* TO 'vindra'@'127.0.0.1';" > "$dir/users.log" 2>&1 ||
      { vindra_problem="the user of the tests could not be made: see $dir/users.log"; return 1; }
    touch "$dir/ready"
  fi
  export VINDRA_MARIADB_HOST=127.0.0.1 VINDRA_MARIADB_PORT="$port" VINDRA_MARIADB_USER=vindra
  export VINDRA_MARIADB_PASSWORD="$password" VINDRA_MARIADB_DATABASE=vindra_demo
  vindra_mariadb_load_demo "$dir" "$socket"
}

vindra_mariadb_root() {
  local socket=$1
  shift
  mariadb --no-defaults --socket="$socket" -u root --batch "$@"
}

# The demo's tables as samples/demo.sql makes them (its CREATE statements read the same in
# MariaDB), filled with the rows of the SQLite demo database.
vindra_mariadb_load_demo() {
  local dir=$1 socket=$2 sqlite table csv
  sqlite=$(vindra_demo_sqlite) || { vindra_problem="the demo database could not be made (scripts/demo --make-db)"; return 1; }
  [ -f "$dir/demo.loaded" ] && [ ! "$sqlite" -nt "$dir/demo.loaded" ] && return 0
  rm -f "$dir/demo.loaded"
  csv="$dir/rows.csv"
  {
    vindra_mariadb_root "$socket" -e "DROP DATABASE IF EXISTS vindra_demo;
      CREATE DATABASE vindra_demo CHARACTER SET utf8mb4" &&
      vindra_demo_ddl | vindra_mariadb_root "$socket" vindra_demo &&
      for table in $(vindra_demo_tables); do
        vindra_demo_csv "$sqlite" "$table" > "$csv" &&
          vindra_mariadb_root "$socket" --local-infile=1 vindra_demo -e "LOAD DATA LOCAL INFILE '$csv' INTO TABLE $table
            CHARACTER SET utf8mb4 FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"' LINES TERMINATED BY '\\n'" ||
          return 1
      done
  } > "$dir/demo.log" 2>&1 || { rm -f "$csv"; vindra_problem="loading the demo data failed: see $dir/demo.log"; return 1; }
  rm -f "$csv"
  touch "$dir/demo.loaded"
}

unset VINDRA_MARIADB_PROBLEM
vindra_problem=""
vindra_mariadb_setup ||
  export VINDRA_MARIADB_PROBLEM="${vindra_problem:-the MariaDB instance could not be set up}"
unset -f vindra_mariadb_setup vindra_mariadb_load_demo vindra_mariadb_root
unset vindra_problem
