#!/usr/bin/env bash
# A throw-away SMTP server (aiosmtpd, run with Debian's own Python) on loopback ports for the
# mail tests, with a certificate issued at start by a throw-away authority.
#   smtp-test-server.sh start DIR   serves into DIR/mailbox, prints the environment the tests
#                                   read (BRENZOLA_TEST_SMTP_*)
#   smtp-test-server.sh stop DIR    stops it and removes DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
action=${1:?start or stop}
dir=${2:?server folder}
user=tester
password=${BRENZOLA_TEST_SMTP_PASSWORD:-Prova-Smtp-7319}
. "$here/test-server-lib.sh"

# The authority signs a certificate for both names a test may dial; only a client that is told
# to trust ca.pem accepts it.
make_certificates() {
    local tls=$1
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
        -subj "/CN=Brenzola CA di prova" -keyout "$tls/ca.key" -out "$tls/ca.pem" 2>/dev/null
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
        -subj "/CN=localhost" -keyout "$tls/server.key" -out "$tls/server.csr" 2>/dev/null
    printf '%s\n' "subjectAltName=DNS:localhost,IP:127.0.0.1" "basicConstraints=CA:FALSE" \
        "extendedKeyUsage=serverAuth" >"$tls/server.ext"
    openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -CAcreateserial \
        -days 2 -extfile "$tls/server.ext" -out "$tls/server.pem" 2>/dev/null
}

case "$action" in
start)
    rm -rf "$dir"
    mkdir -p "$dir/mailbox" "$dir/tls"
    make_certificates "$dir/tls"
    start_in_background "$dir" "$dir/ports" SMTP \
        /usr/bin/python3 "$here/smtp-test-server.py" "$dir/mailbox" "$dir/ports" "$user" "$password" \
        "$dir/tls/server.pem" "$dir/tls/server.key"
    while read -r name port; do
        var=$(echo "$name" | tr 'a-z-' 'A-Z_')
        echo "export BRENZOLA_TEST_SMTP_$var=127.0.0.1:$port"
    done <"$dir/ports"
    echo "export BRENZOLA_TEST_SMTP_USER=$user"
    echo "export BRENZOLA_TEST_SMTP_PASSWORD=$password"
    echo "export BRENZOLA_TEST_SMTP_CA=$dir/tls/ca.pem"
    echo "export BRENZOLA_TEST_SMTP_MAILBOX=$dir/mailbox"
    ;;
stop)
    stop_server "$dir"
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
