#!/usr/bin/env bash
# Installs the Debian packages Zuno needs, then configures and builds it in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
PKGS=(cmake ninja-build g++ ccache pkg-config
      qt6-base-dev qt6-base-dev-tools libboost-dev libicu-dev icu-devtools zlib1g-dev
      libgtest-dev libgmock-dev googletest libbenchmark-dev libre2-dev libpcre2-dev
      liblua5.4-dev libmujs-dev ripgrep
      xvfb xauth xdotool imagemagick fonts-noto-cjk source-highlight clang-format
      qt6-translations-l10n libsodium-dev nkf argon2 coreutils python3 poppler-utils paps
      clang libclang-rt-dev universal-ctags vim xclip skkdic dbus-daemon dbus-bin
      qt6-multimedia-dev libxcb1-dev mold xterm libx11-dev libxext-dev libxtst-dev)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build
