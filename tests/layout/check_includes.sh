#!/usr/bin/env bash
# Checks that the program's folders include one another in one direction only:
# base/ (small owners of system resources) includes nothing else and every
# folder may include it; ui/ knows nothing of the program; playback/ and display/ reach the shell only
# through shell/shell.h; screen/ builds on all of them; app/ puts it together.
# Only the real platform, player and display layers include SDL or Xlib:
# the files of ui/ and display/ named sdl_* or x11_*, the real player, and
# the Windows layers. Windows headers (<windows.h>, <ddraw.h> and the like)
# belong to the Windows layers alone: the files named win32_*, in any folder.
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
# The real layers are the files named for what they are written on.
platform_files='^(ui/(sdl|x11)_[a-z_]+|playback/openmpt_player|display/(sdl|x11)_[a-z_]+|[a-z]+/win32_[a-z0-9_]+)\.(h|cpp)$'
windows_files='^[a-z]+/win32_[a-z0-9_]+\.(h|cpp)$'
# The headers of the Windows API, of DirectX and of the COM interfaces,
# matched without regard to case as Windows itself spells them either way.
windows_headers='^#include <(windows|win[a-z0-9]*|ddraw|d3d[a-z0-9]*|dxgi[a-z0-9]*|dsound|dinput|mmsystem|mmdeviceapi|audioclient|functiondiscoverykeys[a-z_]*|objbase|combaseapi|ole2|oleauto|unknwn|shellapi|shellscalingapi|shlobj|shlwapi|commctrl|commdlg|dwmapi|uxtheme|versionhelpers|tlhelp32|psapi|powrprof|setupapi|avrt|ks[a-z]*|initguid)\.h>'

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
  while IFS=: read -r file _ included; do
    if [[ ! "$file" =~ $platform_files ]]; then
      echo "$file includes ${included#\#include }: only the real platform, player and display layers may"
      faults=$((faults + 1))
    fi
  done < <(grep -rnE '^#include <(SDL|X11)' "$folder" --include='*.h' --include='*.cpp' || true)
  while IFS=: read -r file _ included; do
    if [[ ! "$file" =~ $windows_files ]]; then
      echo "$file includes ${included#\#include }: only the Windows layers (win32_* files) may"
      faults=$((faults + 1))
    fi
  done < <(grep -rniE "$windows_headers" "$folder" --include='*.h' --include='*.cpp' || true)
done
if ((faults > 0)); then
  exit 1
fi
echo "every include points one way"
