#!/usr/bin/env bash
# Installs what building, running and testing Ombrel '99 need on Debian 12,
# and nothing that is already there. Sourced by scripts/run and scripts/test.
set -euo pipefail

packages=(
  # the build
  build-essential cmake pkg-config
  # the program; the message dialog draws its text with SDL_ttf in the
  # sans-serif font that fontconfig finds
  libsdl2-dev libopenmpt-dev libx11-dev libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core
  # the sound output on a PulseAudio server (PulseAudio, or PipeWire's)
  libpulse-dev
  # the tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-utils libxmp-dev
  # the end-to-end tests read the pointer's shape (XFixes) and run some
  # scenarios under a real window manager
  libxfixes-dev openbox
  # full screen: the display guardian restores the mode through XRandR; the
  # tests switch modes for real on Xorg with the dummy driver, read by xrandr
  libxrandr-dev xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  # the title check reads the menu with Tesseract; the song generator and its
  # tests measure loudness and true peak with libebur128
  tesseract-ocr tesseract-ocr-eng libebur128-dev
  # the player on real sound servers: a PulseAudio server with a null sink,
  # and PipeWire with its PulseAudio server and WirePlumber under a session
  # bus of their own
  pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus
  # the artwork generator, whose output the tests check byte for byte
  libcairo2-dev libpango1.0-dev libimagequant-dev fontconfig
  # the installed layout and the Debian package (the icon's PNGs, the
  # package's dependencies, the checks of the desktop entry and the metainfo)
  libpng-dev dpkg-dev desktop-file-utils appstream
  # the song-file fuzz target
  clang libfuzzer-14-dev
  # the check that the code is laid out as .clang-format says
  clang-format-14
)
# Fonts the artwork generator draws with.
packages+=($(grep -v '^#' "$(dirname "${BASH_SOURCE[0]}")/fonts.txt" 2>/dev/null || true))

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
