#!/usr/bin/env bash
# Checks that the program's folders include one another in one direction only:
# base/ (small owners of system resources) includes nothing else and every
# folder may include it; ui/ knows nothing of the program; playback/ and display/ reach the shell only
# through shell/shell.h; screen/ builds on all of them; app/ puts it together.
# Only the real platform, player and display layers include a system's
# headers, each the files named for what they are written on: SDL and Xlib
# in the sdl_* and x11_* files of ui/ and display/ (the X11 layers reach the
# window through SDL), SDL in the sdl_* files of playback/, PulseAudio in the
# pulse_* files of playback/.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
cd "$root"

declare -A allowed=(
  [base]="base"
  [shell]="shell base"
  [ui]="ui base"
  [playback]="playback shell base"
  [display]="display shell base"
  [screen]="screen ui playback display shell base"
  [app]="app screen ui playback display shell base"
)
# Which files may include each system's headers: the real layers, named for
# what they are written on.
declare -A system_files=(
  [SDL]='^((ui|display)/(sdl|x11)_[a-z_]+|playback/sdl_[a-z_]+)\.(h|cpp)$'
  [X11]='^(ui|display)/(sdl|x11)_[a-z_]+\.(h|cpp)$'
  [pulse]='^playback/pulse_[a-z_]+\.(h|cpp)$'
)

faults=0
for folder in "${!allowed[@]}"; do
  while IFS=: read -r file _ included; do
    target="${included#*\"}"
    target="${target%%/*}"
    if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
      echo "$file includes $target/: $folder/ may include only ${allowed[$folder]}"
      faults=$((faults + 1))
    fi
  done < <(grep -rnE '^#include "' "$folder" --include='*.h' --include='*.cpp' || true)
  for system in "${!system_files[@]}"; do
    while IFS=: read -r file _ included; do
      if [[ ! "$file" =~ ${system_files[$system]} ]]; then
        echo "$file includes ${included#\#include }: only the real layers written on $system may"
        faults=$((faults + 1))
      fi
    done < <(grep -rnE "^#include <$system[/_.]" "$folder" --include='*.h' --include='*.cpp' || true)
  done
done
if ((faults > 0)); then
  exit 1
fi
echo "every include points one way"
