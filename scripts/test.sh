#!/usr/bin/env bash
# Installs what is missing, builds, starts the test servers, runs every test and the
# benchmark smoke runs, prints the summary, and exits non-zero on any failure.
#
#   scripts/test.sh              the ordinary build (build/)
#   scripts/test.sh --sanitize   a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer
#                                (build-asan/): any leak, memory error or undefined behaviour fails
#                                the test that shows it; the system libraries' own leaks are
#                                suppressed (.ci/lsan.supp)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitize=0
case "${1:-}" in
    "") ;;
    --sanitize) sanitize=1 ;;
    *) echo "Uso: scripts/test.sh [--sanitize]" >&2; exit 2 ;;
esac
"$root/scripts/setup.sh"
if [ "$sanitize" -eq 1 ]; then
    build="$root/build-asan"
    if [ ! -f "$build/build.ninja" ]; then
        launcher=()
        if command -v ccache >/dev/null; then
            launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        fi
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRENZOLA_SANITIZE=ON "${launcher[@]}"
    fi
    cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
    export ASAN_OPTIONS=detect_leaks=1
    export LSAN_OPTIONS="suppressions=$root/.ci/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
    build="$root/build"
    "$root/scripts/build.sh"
fi

pgdir=$(mktemp -d /tmp/brenzola-pg.XXXXXX)
ftpdir=$(mktemp -d /tmp/brenzola-ftp.XXXXXX)
smtpdir=$(mktemp -d /tmp/brenzola-smtp.XXXXXX)
sftpdir=$(mktemp -d /tmp/brenzola-sftp.XXXXXX)
cleanup() {
    "$root/scripts/pg-test-server.sh" stop "$pgdir"
    "$root/scripts/ftp-test-server.sh" stop "$ftpdir"
    "$root/scripts/smtp-test-server.sh" stop "$smtpdir"
    "$root/scripts/sftp-test-server.sh" stop "$sftpdir"
}
trap cleanup EXIT
eval "$("$root/scripts/pg-test-server.sh" start "$pgdir")"
echo "PostgreSQL di prova: $BRENZOLA_TEST_PG_URL"
eval "$("$root/scripts/ftp-test-server.sh" start "$ftpdir")"
echo "FTP di prova: $BRENZOLA_TEST_FTP_URL (FTPS $BRENZOLA_TEST_FTPS_URL)"
eval "$("$root/scripts/smtp-test-server.sh" start "$smtpdir")"
echo "SMTP di prova: $BRENZOLA_TEST_SMTP_PLAIN (STARTTLS $BRENZOLA_TEST_SMTP_STARTTLS, TLS $BRENZOLA_TEST_SMTP_TLS)"
eval "$("$root/scripts/sftp-test-server.sh" start "$sftpdir")"
echo "SFTP di prova: $BRENZOLA_TEST_SFTP_URL"

cd "$build"
status=0
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j 2 --timeout 600 || status=$?
exit $status
