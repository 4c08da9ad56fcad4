#!/usr/bin/env bash
# Installs the Debian packages Tindralux builds and runs with (as root, or through sudo).
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

PACKAGES=(
  qtbase5-dev qtmultimedia5-dev libqt5svg5-dev qt5-image-formats-plugins
  libqt5multimedia5-plugins gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-ugly gstreamer1.0-libav
  liblcms2-dev libfreetype-dev libfontconfig-dev libxcb1-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev
  libtbb-dev libjpeg62-turbo-dev libturbojpeg0-dev libpng-dev libtiff-dev
  libheif-dev libraw-dev libexiv2-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core ttf-bitstream-vera pkg-config cmake ninja-build g++ clang libclang-rt-14-dev
  locales
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale, for the tests that prove number text ignores the locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
