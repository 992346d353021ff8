#!/usr/bin/env bash
# Installs what is missing, builds Vantrel and starts it with the current directory as its home
# directory.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/scripts/deps.sh"
# shellcheck disable=SC2086
vantrel_install_missing $VANTREL_BUILD_PACKAGES
cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF >/dev/null
cmake --build "$here/build/release" -j "$(nproc)" --target vantrel 2>/dev/null || {
    if [ ! -f "$here/shell/main.cpp" ]; then
        echo "Vantrel has no main window yet: only the libraries and their tests are built (./test.sh)." >&2
        exit 1
    fi
    cmake --build "$here/build/release" -j "$(nproc)" --target vantrel
}
exec "$here/build/release/vantrel" "$@"
