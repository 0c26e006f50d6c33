#!/usr/bin/env bash
# Installs what is missing, builds, starts the test servers, runs every test and the
# benchmark smoke runs, prints the summary, and exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"

pgdir=$(mktemp -d /tmp/brenzola-pg.XXXXXX)
ftpdir=$(mktemp -d /tmp/brenzola-ftp.XXXXXX)
smtpdir=$(mktemp -d /tmp/brenzola-smtp.XXXXXX)
cleanup() {
    "$root/scripts/pg-test-server.sh" stop "$pgdir"
    "$root/scripts/ftp-test-server.sh" stop "$ftpdir"
    "$root/scripts/smtp-test-server.sh" stop "$smtpdir"
}
trap cleanup EXIT
eval "$("$root/scripts/pg-test-server.sh" start "$pgdir")"
echo "PostgreSQL di prova: $BRENZOLA_TEST_PG_URL"
eval "$("$root/scripts/ftp-test-server.sh" start "$ftpdir")"
echo "FTP di prova: $BRENZOLA_TEST_FTP_URL"
eval "$("$root/scripts/smtp-test-server.sh" start "$smtpdir")"
echo "SMTP di prova: $BRENZOLA_TEST_SMTP_PLAIN (STARTTLS $BRENZOLA_TEST_SMTP_STARTTLS, TLS $BRENZOLA_TEST_SMTP_TLS)"

cd "$root/build"
status=0
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j 2 --timeout 600 || status=$?
exit $status
