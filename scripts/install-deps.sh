#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the converter need, only those
# that are missing. Usage: scripts/install-deps.sh [--bench]
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools libqt6svg6-dev libgl-dev
  zlib1g-dev libjpeg62-turbo-dev libpng-dev libtiff-dev liblzma-dev libopenjp2-7-dev libdeflate-dev
  libgtest-dev libgmock-dev libbenchmark-dev libgif-dev
  libavcodec-dev libavutil-dev libswresample-dev qt6-multimedia-dev
  libavformat-dev libswscale-dev libwebp-dev
  clang libclang-rt-14-dev
  xvfb xauth openbox xdotool xdg-utils x11-utils fonts-liberation fonts-dejavu-core fonts-noto-core fontconfig
  desktop-file-utils imagemagick python3-pil
  slurm-wlm munge
)
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(gifsicle ffmpeg hyperfine time webp)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
