#!/usr/bin/env bash
# Installs what is missing, builds Vantrel with AddressSanitizer and UndefinedBehaviorSanitizer, and runs
# every test.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
# shellcheck disable=SC2086
vantrel_install_missing $VANTREL_BUILD_PACKAGES $VANTREL_TEST_PACKAGES

build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=ON >/dev/null
# The meta-object compiler's step can miss headers that arrive with a pull; let it look again.
find "$build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
cmake --build "$build" -j "$(nproc)"

# The core's test programs again under ThreadSanitizer (the windows are left out: their threads are
# Qt's). Each test runs in a process of its own, as ctest starts them: Qt starts child programs
# (QProcess) in a way the sanitizer does not follow, which leaves false reports in the process that
# started them. The host-name pass's and the update's tests start their DNS or FTP server that way and
# then use a table in the same process, so they are left to the run above, as are the tests that use the
# keyring (the Secret Service is reached through GLib's and D-Bus's own threads, which are not built with
# the sanitizer).
tsan=build/tsan
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_TSAN=ON -DVANTREL_BENCH=OFF >/dev/null
find "$tsan" -path '*_autogen/timestamp' -delete 2>/dev/null || true
cmake --build "$tsan" -j "$(nproc)" --target base_tests logs_tests analysis_tests shell_tests

(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 300 "$@")
(cd "$tsan" && ctest --output-on-failure -j "$(nproc)" --timeout 300 -E '[.]ui[.]|ui_tests_NOT_BUILT|HostNamePass|LogUpdate|Keyring|UploadPassword' "$@")
