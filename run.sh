#!/usr/bin/env bash
# Installs what is missing, builds Vantrel and starts it with the current directory as its home
# directory.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/scripts/deps.sh"
# shellcheck disable=SC2086
vantrel_install_missing $VANTREL_BUILD_PACKAGES
cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF >/dev/null
# The meta-object compiler's step can miss headers that arrive with a pull; let it look again.
find "$here/build/release" -path '*_autogen/timestamp' -delete 2>/dev/null || true
cmake --build "$here/build/release" -j "$(nproc)" --target vantrel
exec "$here/build/release/vantrel" "$@"
