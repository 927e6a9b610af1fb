#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing).
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-odbc qt6-serialport-dev libgl-dev
  unixodbc-dev tdsodbc
  libgtest-dev libgmock-dev libbenchmark-dev
  libmodbus-dev socat libmuparser-dev
  libcurl4-openssl-dev python3-aiosmtpd openssl
  iputils-ping
  clang libclang-rt-14-dev
  libespeak-ng-dev espeak-ng-data qt6-multimedia-dev python3 openssl pulseaudio pulseaudio-utils
  qt6-webengine-dev qt6-pdf-dev libvlc-dev vlc-plugin-base fonts-liberation2
  qt6-multimedia-dev gstreamer1.0-plugins-good libxlsxwriter-dev libsqlite3-dev
  python3-openpyxl pulseaudio pulseaudio-utils poppler-utils unrtf
  libzip-dev libfreexl-dev python3-xlwt
  qt6-image-formats-plugins libqcustomplot-dev
  libxml2-dev python3-pil libqt6svg6
)
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
