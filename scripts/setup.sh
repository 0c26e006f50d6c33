#!/usr/bin/env bash
# Installs every Debian package Brenzola needs to build, run and test. Safe to run again:
# when everything is already there it changes nothing and needs no network.
set -euo pipefail

packages=(
    # build
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
    libsodium-dev libbenchmark-dev libsane-dev libsqlite3-dev sqlite3
    # a long write asks the PostgreSQL connection's own handle whether the window holds a transaction
    libpq-dev
    # publishing by FTP; the web browser window
    libcurl4-openssl-dev libssl-dev qt6-webengine-dev
    # supplier price lists sent as Excel workbooks (their tests write workbooks with libxlsxwriter)
    libzip-dev
    # price lists exported as spreadsheets
    libxlsxwriter-dev
    # pictures of the tools and menus, taken from the public-domain Tango set at build time
    tango-icon-theme
    # run: fonts for the windows and the printed pages
    fonts-dejavu-core
    # tests: a throw-away PostgreSQL server, a display for window screenshots, PDF tools
    postgresql-15 xvfb xauth imagemagick poppler-utils
    # tests: the FTP and SMTP servers, run with Debian's own Python
    python3-pyftpdlib python3-aiosmtpd openssl
    # tests: the FTPS server (pyftpdlib's TLS handler needs pyOpenSSL)
    python3-openssl
    # tests: the SFTP server, a private sshd on a loopback port
    openssh-server
    # tests: SANE's "test" scanner backend
    sane-utils libsane1
    # the Italian texts of Qt's own buttons (Sì/No)
    qt6-translations-l10n
    # tests: GNU uudecode reads back the attachments the mail sends uuencoded
    sharutils
    # tests: the modern catalogue's pages are checked by HTML Tidy
    tidy
    # the Debian package (scripts/package.sh) and the checks of its desktop entry and metainfo
    dpkg-dev desktop-file-utils appstream
    # fuzzing the parsers (scripts/fuzz.sh): clang 14 with its sanitizers and libFuzzer, and
    # the symbolizer that names the lines of a crash
    clang libclang-rt-14-dev libfuzzer-14-dev llvm-14
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

# Root is needed for this and nothing else: an ordinary user goes through sudo.
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "Mancano dei pacchetti (${missing[*]}): installarli come root, o installare sudo." >&2
        exit 1
    fi
    as_root=(sudo)
fi

echo "Installazione dei pacchetti: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
# Installing a server package starts its system service (openssh-server an sshd on port 22,
# postgresql a cluster); the tests start servers of their own, so none is wanted. A
# policy-rc.d that answers 101 tells the packages' scripts not to start anything; one that is
# already there (a container's) is left as it is.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | "${as_root[@]}" tee "$policy" >/dev/null
    "${as_root[@]}" chmod 755 "$policy"
    trap '"${as_root[@]}" rm -f "$policy"' EXIT
fi
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
