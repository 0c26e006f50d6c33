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
. "$here/test-server-lib.sh"

case "$action" in
start)
    rm -rf "$dir"
    mkdir -p "$dir/root"
    start_in_background "$dir" "$dir/port" FTP \
        /usr/bin/python3 "$here/ftp-test-server.py" "$dir/root" "$dir/port" "$password"
    echo "export BRENZOLA_TEST_FTP_URL=ftp://tester@127.0.0.1:$(cat "$dir/port")"
    echo "export BRENZOLA_TEST_FTP_PASSWORD=$password"
    echo "export BRENZOLA_TEST_FTP_ROOT=$dir/root"
    ;;
stop)
    stop_server "$dir"
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
