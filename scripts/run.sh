#!/usr/bin/env bash
# Installs what is missing, builds, and starts Brenzola. Arguments go to the program
# (for example: scripts/run.sh --create-admin mario --name "Mario Rossi").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
exec "$root/build/brenzola" "$@"
