#!/usr/bin/env bash
# Builds the Debian package of Brenzola, build/brenzola_<version>_amd64.deb, from the ordinary
# build (build/), and prints its path. Install it with: sudo apt-get install ./build/brenzola_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
cd "$root/build"
cpack -G DEB -B "$root/build/package" >/dev/null
package=$(ls -t "$root"/build/package/brenzola_*_amd64.deb | head -1)
mv -f "$package" "$root/build/"
echo "$root/build/$(basename "$package")"
