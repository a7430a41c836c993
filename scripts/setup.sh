#!/usr/bin/env bash
# Installs the Debian 12 packages that Ombrel '99 needs for a purpose, and
# nothing that is already there; scripts/run asks for the build, scripts/test
# for the build and the tests.
#
#   scripts/setup.sh build               building the program and its package, and running it
#   scripts/setup.sh build test          the tests, benchmarks and generators as well
#   scripts/setup.sh windows             the Windows build (scripts/windows) and its tests under Wine
#   scripts/setup.sh release             the release's check (scripts/release --check)
#   scripts/setup.sh --list build test   each package of those purposes, installed or
#                                        missing, one a line; installs nothing
set -euo pipefail
here="$(dirname "${BASH_SOURCE[0]}")"

# Building and running: the compiler and CMake; SDL2, libopenmpt and Xlib for
# the program; XRandR for the display guardian, which restores the desktop's
# mode; SDL_ttf and fontconfig, with a sans-serif font, for the text of the
# message boxes; libpulse for the player's own output on a PulseAudio server
# (PulseAudio, or PipeWire's); libpng for the icon's PNGs; dpkg-dev for the
# Debian package.
build_packages=(
  build-essential cmake pkg-config dpkg-dev
  libsdl2-dev libopenmpt-dev libx11-dev libxrandr-dev
  libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core
  libpulse-dev
  libpng-dev
)

# The tests and what they run the program on, the benchmarks and the
# generators, besides what the build needs.
test_packages=(
  # unit tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the end-to-end tests: an X server, input, window properties, the
  # pointer's shape (XFixes), and two real window managers (Openbox, and
  # Fluxbox, which reads the dialogs' Motif hints)
  xvfb xdotool x11-utils libxfixes-dev openbox fluxbox
  # full screen for real: Xorg with the dummy driver, read by xrandr
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  # full screen on Wayland desktops, through their Xwayland: weston, KWin
  # and sway, which give a full-screen window the output's size, and mutter,
  # which gives it the mode's (KWin and sway run as a user of their own and
  # let root's clients on with xhost, of x11-xserver-utils)
  weston xwayland mutter kwin-wayland sway
  # the title check reads the menu with Tesseract
  tesseract-ocr tesseract-ocr-eng
  # the song checks read the bundled songs with a second player (libxmp);
  # the song generator and its tests measure loudness with libebur128
  libxmp-dev libebur128-dev
  # the player on real sound servers: a PulseAudio server with a null sink,
  # and PipeWire with its PulseAudio server and WirePlumber under a session
  # bus of their own
  pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus
  # the artwork generator, whose output the tests check byte for byte, and
  # the fonts it draws with (scripts/fonts.txt, see assets/FONTS.md)
  libcairo2-dev libpango1.0-dev libimagequant-dev fontconfig
  $(grep -v '^#' "$here/fonts.txt")
  # the installed tree and the Debian package: the desktop entry's and the
  # metainfo's checks, and Debian's own check of the package
  desktop-file-utils appstream lintian
  # the song-file fuzz target
  clang libfuzzer-14-dev
  # the check that the code is laid out as .clang-format says
  clang-format-14
  # the zip writer's test: Info-ZIP's zip writes, zipinfo reads
  zip unzip
)

# The Windows build, cross-compiled (scripts/windows): the mingw-w64
# compiler with the posix thread model (std::thread, std::jthread); CMake,
# and what fetching and unpacking Debian's source packages of SDL2 and
# libopenmpt needs; ccache, which keeps what was compiled for the next clone
# on this machine; the packages whose versions (and googletest's sources)
# the Windows libraries are built from; Info-ZIP's zip, which writes the
# Windows zip; Wine, which runs the tests; XTEST's client library, with which
# the sound benchmark under Wine clicks and times the click in one step.
windows_packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  cmake make pkg-config dpkg-dev xz-utils ccache
  libsdl2-dev libopenmpt-dev libgtest-dev
  zip
  wine64
  libxtst-dev
)

# The release's check (scripts/release --check), besides what the build and
# the Windows build need: the locales' definitions, from which it makes a
# second locale to build under; unzip, which unpacks two zips that differ.
release_packages=(
  locales unzip
)

usage() {
  echo "usage: scripts/setup.sh [--list] build|test|windows|release..." >&2
  exit 2
}

list=false
if [ "${1:-}" = "--list" ]; then
  list=true
  shift
fi
[ $# -gt 0 ] || usage
packages=()
for purpose in "$@"; do
  case "$purpose" in
    build) packages+=("${build_packages[@]}") ;;
    test) packages+=("${test_packages[@]}") ;;
    windows) packages+=("${windows_packages[@]}") ;;
    release) packages+=("${release_packages[@]}") ;;
    *) usage ;;
  esac
done

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

if $list; then
  for p in "${packages[@]}"; do
    if installed "$p"; then echo "$p installed"; else echo "$p missing"; fi
  done
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "${missing[@]}" >/dev/null
fi
