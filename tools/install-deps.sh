#!/usr/bin/env bash
# Installs the Debian packages the game and its tests need, when any are missing.
# Root installs them with apt-get; other users get sudo if they have it, or the command to run.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang-format
  libsqlite3-dev libspdlog-dev libfmt-dev nlohmann-json3-dev libcli11-dev libglm-dev
  libbullet-dev librecast-dev libstb-dev libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libtheora-dev libogg-dev libvorbis-dev libgl-dev libgl1-mesa-dri
  libcurl4-openssl-dev libimgui-dev libepoxy-dev libgles2
  libgtest-dev libgmock-dev libbenchmark-dev
)
if [[ "${1:-}" == "--with-tests" ]]; then
  # clang with libFuzzer for the fuzzers' short runs.
  packages+=(xvfb xauth clang libclang-rt-14-dev appstream desktop-file-utils lld)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  sudo apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Install them as root with: apt-get install ${missing[*]}" >&2
  exit 1
fi
