#!/usr/bin/env bash
# A throw-away FTP server (pyftpdlib, run with Debian's own Python) on a loopback port for the
# publishing tests.
#   ftp-test-server.sh start DIR   serves DIR/root, prints the environment the tests read
#                                  (BRENZOLA_TEST_FTP_*)
#   ftp-test-server.sh stop DIR    stops it and removes DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
action=${1:?start or stop}
dir=${2:?server folder}
password=${BRENZOLA_TEST_FTP_PASSWORD:-prova-ftp}

case "$action" in
start)
    rm -rf "$dir"
    mkdir -p "$dir/root"
    /usr/bin/python3 "$here/ftp-test-server.py" "$dir/root" "$dir/port" "$password" \
        >"$dir/stdout.log" 2>&1 </dev/null &
    echo $! >"$dir/pid"
    for _ in $(seq 1 100); do
        [ -s "$dir/port" ] && break
        if ! kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
            cat "$dir/stdout.log" >&2
            echo "the FTP test server did not start" >&2
            exit 1
        fi
        sleep 0.1
    done
    [ -s "$dir/port" ] || { echo "the FTP test server did not start" >&2; exit 1; }
    echo "export BRENZOLA_TEST_FTP_URL=ftp://tester@127.0.0.1:$(cat "$dir/port")"
    echo "export BRENZOLA_TEST_FTP_PASSWORD=$password"
    echo "export BRENZOLA_TEST_FTP_ROOT=$dir/root"
    ;;
stop)
    if [ -f "$dir/pid" ]; then
        kill "$(cat "$dir/pid")" 2>/dev/null || true
    fi
    rm -rf "$dir"
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
