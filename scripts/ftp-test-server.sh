#!/usr/bin/env bash
# Two throw-away FTP servers (pyftpdlib, run with Debian's own Python) on loopback ports for the
# publishing tests: a plain one, and an FTPS one (explicit TLS, required on the control and the
# data connections) whose certificate a throw-away authority issues at start.
#   ftp-test-server.sh start DIR   serves DIR/root and, over TLS, DIR/tls-root; prints the
#                                  environment the tests read (BRENZOLA_TEST_FTP_*,
#                                  BRENZOLA_TEST_FTPS_*)
#   ftp-test-server.sh stop DIR    stops both and removes DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
action=${1:?start or stop}
dir=${2:?server folder}
password=${BRENZOLA_TEST_FTP_PASSWORD:-prova-ftp}
. "$here/test-server-lib.sh"

# The authority signs a certificate for both names a test may dial; only a client told to trust
# ca.pem accepts it. other-ca.pem, an authority that signed nothing here, is for the tests of a
# client that trusts the wrong one.
make_certificates() {
    local ca=$1 tls=$2
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3 \
        -subj "/CN=Brenzola CA FTPS di prova" -keyout "$ca/ca.key" -out "$ca/ca.pem" 2>/dev/null
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3 \
        -subj "/CN=Brenzola altra CA di prova" -keyout "$ca/other-ca.key" -out "$ca/other-ca.pem" \
        2>/dev/null
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
        -subj "/CN=localhost" -keyout "$tls/server.key" -out "$tls/server.csr" 2>/dev/null
    printf '%s\n' "subjectAltName=IP:127.0.0.1,DNS:localhost" "basicConstraints=CA:FALSE" \
        "extendedKeyUsage=serverAuth" >"$tls/server.ext"
    openssl x509 -req -in "$tls/server.csr" -CA "$ca/ca.pem" -CAkey "$ca/ca.key" \
        -CAcreateserial -days 3 -extfile "$tls/server.ext" -out "$tls/server.pem" 2>/dev/null
}

case "$action" in
start)
    rm -rf "$dir"
    mkdir -p "$dir/root" "$dir/tls-root" "$dir/ca" "$dir/tls"
    make_certificates "$dir/ca" "$dir/tls"
    start_in_background "$dir" "$dir/port" FTP \
        /usr/bin/python3 "$here/ftp-test-server.py" "$dir/root" "$dir/port" "$password"
    start_in_background "$dir/tls" "$dir/tls/port" FTPS \
        /usr/bin/python3 "$here/ftp-test-server.py" "$dir/tls-root" "$dir/tls/port" "$password" \
        "$dir/tls/server.pem" "$dir/tls/server.key"
    echo "export BRENZOLA_TEST_FTP_URL=ftp://tester@127.0.0.1:$(cat "$dir/port")"
    echo "export BRENZOLA_TEST_FTP_PASSWORD=$password"
    echo "export BRENZOLA_TEST_FTP_ROOT=$dir/root"
    echo "export BRENZOLA_TEST_FTPS_URL=ftps://tester@127.0.0.1:$(cat "$dir/tls/port")"
    echo "export BRENZOLA_TEST_FTPS_ROOT=$dir/tls-root"
    echo "export BRENZOLA_TEST_FTPS_CA=$dir/ca/ca.pem"
    echo "export BRENZOLA_TEST_FTPS_OTHER_CA=$dir/ca/other-ca.pem"
    echo "export BRENZOLA_TEST_FTPS_CERTIFICATE=$dir/tls/server.pem"
    ;;
stop)
    stop_server "$dir/tls"
    stop_server "$dir"
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
