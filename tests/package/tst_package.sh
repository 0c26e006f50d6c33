#!/usr/bin/env bash
# The Debian package as a shop gets it: made by CPack from this build, unpacked into a
# throw-away root, its desktop files checked by the desktop's own validators, and the
# installed program run from there with a home of its own and nothing else: it must find its
# shared files from its own place, keep its data in the home's XDG folders, and write
# nothing into its own folder.
#
#   tst_package.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d /tmp/brenzola-package.XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log" >&2; fail "cpack"; }
deb="$work/cpack/brenzola_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $deb: $(ls "$work/cpack")"

# The libraries come from dpkg-shlibdeps, the drivers loaded by name from the package's list.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6core6 libqt6webenginewidgets6 libsodium23 libcurl4 libqt6sql6-sqlite libqt6sql6-psql; do
    [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

root="$work/root"
dpkg -x "$deb" "$root"
app=it.brenzola.Brenzola
for file in usr/bin/brenzola \
    usr/share/brenzola/LANGUAGE/STRINGS/ITALIANO.LNG usr/share/brenzola/LANGUAGE/STRINGS/ENGLISH.LNG \
    usr/share/brenzola/REPORTS/rptUtenti.rpt usr/share/brenzola/Help/index.html usr/share/brenzola/Help/en/index.html \
    usr/share/applications/$app.desktop usr/share/metainfo/$app.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/$app.svg; do
    [ -f "$root/$file" ] || fail "the package lacks /$file"
done
for side in 48 128 256; do
    icon="$root/usr/share/icons/hicolor/${side}x${side}/apps/$app.png"
    [ "$(identify -format '%wx%h' "$icon")" = "${side}x${side}" ] || fail "$icon is not ${side}x${side}"
done
desktop-file-validate "$root/usr/share/applications/$app.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app.metainfo.xml" >"$work/appstream.log" 2>&1 \
    || { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }

# A report that only the unpacked tree has: found only if the program looks beside itself.
cp "$root/usr/share/brenzola/REPORTS/rptUtenti.rpt" "$root/usr/share/brenzola/REPORTS/rptSoloInstallato.rpt"

mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
touch "$work/stamp"
sleep 1
run() {
    env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen \
        "$root/usr/bin/brenzola" "$@"
}

[ "$(run --version)" = "Brenzola $version" ] || fail "--version says: $(run --version 2>&1)"
echo segreto | run --create-admin mario --name "Mario Rossi" >"$work/admin.log" 2>&1 \
    || { cat "$work/admin.log" >&2; fail "--create-admin"; }
[ -f "$work/home/.local/share/Brenzola/DATA/LISTINI.db" ] || fail "the database is not in the home's data folder"
run --report rptSoloInstallato.rpt --where "{tblUtenti.IDUtente} = 1" --pdf "$work/utenti.pdf" >"$work/report.log" 2>&1 \
    || { cat "$work/report.log" >&2; fail "--report"; }
[ "$(head -c 5 "$work/utenti.pdf")" = "%PDF-" ] || fail "--report wrote no PDF"
pdftotext "$work/utenti.pdf" - | grep -q "Mario Rossi" || fail "the report lacks the user"

written=$(find "$root" -newer "$work/stamp")
[ -z "$written" ] || fail "written into the program's folder: $written"
echo "PASS: brenzola_${version}_amd64.deb"
