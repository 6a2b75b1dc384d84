#!/usr/bin/env bash
# Installs every build and test dependency of Orvanta on Debian 12. Safe to run again.
set -euo pipefail

packages=(
  cmake ninja-build g++ ccache python3 pkg-config
  # The linker: the sanitizer build links some thirty large test programs, several times faster than ld.
  mold
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev
  qcoro-qt6-dev nlohmann-json3-dev libboost-dev qtkeychain-qt6-dev
  qt6-multimedia-dev qt6-httpserver-dev
  # Qt's own dialogs in Russian and English (Qt has no Uzbek table).
  qt6-translations-l10n
  # The media room runs the media server's JavaScript client in a web engine page (a plugin); npm
  # fetches that client (Debian's npm only where no Node.js brings its own, see below).
  qt6-webengine-dev qt6-webchannel-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  g++-mingw-w64-x86-64
  fonts-inter xvfb xauth
  # The demo's PDF documents are checked by a real reader, and their text read back; its CSV and
  # workbook exports are read by Python's csv module and openpyxl.
  qpdf poppler-utils python3-openpyxl
  # The credential store's integration test runs against a Secret Service of its own.
  dbus-daemon gnome-keyring libsecret-1-0 libsecret-tools
  # The face detector's cascade (data only; OpenCV is not linked), the QR tests' decoder, and the
  # photographs the detector is checked on.
  opencv-data zbar-tools python3-skimage
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# A Node.js from elsewhere (NodeSource) brings npm and conflicts with Debian's npm package.
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
echo "deps: all ${#packages[@]} packages present"

# The media server's JavaScript client, pinned; CMake checks its checksum and bundles it into the
# media room plugin.
livekit_version="2.15.8"
cache="${ORV_DEPS_CACHE:-$HOME/.cache/orvanta}"
mkdir -p "$cache"
if [ ! -f "$cache/livekit-client-$livekit_version.tgz" ]; then
  (cd "$cache" && npm pack "livekit-client@$livekit_version" --silent >/dev/null)
fi
echo "deps: livekit-client $livekit_version in $cache"
