#!/usr/bin/env bash
# A throw-away PostgreSQL 15 cluster on a loopback port for the storage tests.
#   pg-test-server.sh start DIR   creates and starts the cluster in DIR, prints the
#                                 environment the tests read (BRENZOLA_TEST_PG_*)
#   pg-test-server.sh stop DIR    stops it and removes DIR
#   pg-test-server.sh pause DIR   stops the server and keeps its data, as a server that
#                                 goes down under its users
#   pg-test-server.sh resume DIR  starts it again on the same port
# Debian's initdb and pg_ctl refuse to run as root, so they run as the postgres user.
set -euo pipefail
bin=/usr/lib/postgresql/15/bin
action=${1:?start or stop}
dir=${2:?cluster folder}
password=${BRENZOLA_TEST_PG_PASSWORD:-QX4812}

as_postgres() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

serve() {
    as_postgres "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-p $1 -c listen_addresses=127.0.0.1 -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
        start >/dev/null
}

case "$action" in
start)
    rm -rf "$dir"
    mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
    pwfile="$dir/pw"
    printf '%s\n' "$password" > "$pwfile"
    [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$pwfile"
    as_postgres "$bin/initdb" -D "$dir/data" -U brenzola --pwfile="$pwfile" \
        --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1
    rm -f "$pwfile"
    port=""
    for candidate in $(seq 55432 55499); do
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
            port=$candidate
            break
        fi
    done
    [ -n "$port" ] || { echo "no free port for PostgreSQL" >&2; exit 1; }
    echo "$port" > "$dir/port"
    serve "$port"
    echo "export BRENZOLA_TEST_PG_URL=postgresql://brenzola@127.0.0.1:$port/postgres"
    echo "export BRENZOLA_TEST_PG_PASSWORD=$password"
    ;;
stop)
    if [ -d "$dir/data" ]; then
        as_postgres "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    ;;
pause)
    as_postgres "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    ;;
resume)
    serve "$(cat "$dir/port")"
    ;;
*)
    echo "usage: $0 start|stop|pause|resume DIR" >&2
    exit 2
    ;;
esac
