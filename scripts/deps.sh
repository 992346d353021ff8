# Installs the Debian packages Vantrel needs that are missing. Sourced by run.sh and test.sh.
VANTREL_BUILD_PACKAGES="cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libsqlite3-dev libjpeg-dev
  libcurl4-openssl-dev libc-ares-dev qtkeychain-qt6-dev libsecret-1-0 xdg-utils fonts-liberation"
VANTREL_TEST_PACKAGES="libgtest-dev libgmock-dev libbenchmark-dev python3 python3-pyftpdlib python3-dnslib gnome-keyring
  dbus dbus-daemon libsecret-tools libnss-wrapper xvfb xauth sqlite3 clang libclang-rt-14-dev poppler-utils"

vantrel_install_missing() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
