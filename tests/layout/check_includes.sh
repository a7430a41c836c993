#!/usr/bin/env bash
# Checks that the folders include one another in one direction only.
#
# The program: base/ (small owners of system resources) includes nothing else
# and every folder may include it; ui/ knows nothing of the program;
# playback/ and display/ reach the shell only through shell/shell.h; screen/
# builds on all of them; app/ puts it together.
#
# The code around it: testing/ (the fakes and harnesses shared by tests,
# benchmarks and the fuzz target) may include the program's folders and
# itself. Each area of tests/ and bench/ (tests/e2e, bench/menu, ...) and
# fuzz/ may include the program's folders, testing/ and its own files, never
# another area's: what two of them share lives in testing/. The tests may
# also include tools/, the generators they check.
#
# Only the real layers include SDL or Xlib: in the program, the files of ui/
# and display/ named sdl_* or x11_*, the player's SDL output (playback/sdl_*),
# and the Windows layers; elsewhere, the files named sdl_*, x11_* or win32_* (the tests
# of the real layers, the shared X servers, a plain SDL player), and in bench/
# also a benchmark's own *_bench.cpp, which may set the real layer beside a
# bare SDL program. PulseAudio's headers (<pulse/...>) belong to the player's
# own PulseAudio output (playback/pulse_*) and, elsewhere, to the files named
# pulse_* (the recorder of a sink's monitor, a plain libpulse player).
# Windows headers (<windows.h>, <ddraw.h> and the like) belong to the Windows
# layers alone: the files named win32_*, in any folder.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
cd "$root"

program="app screen ui playback display shell base"
declare -A allowed=(
  [base]="base"
  [shell]="shell base"
  [ui]="ui base"
  [playback]="playback shell base"
  [display]="display shell base"
  [screen]="screen ui playback display shell base"
  [app]="$program"
  [testing]="testing $program"
  [fuzz]="fuzz testing $program"
)
# Every area of tests/ and bench/ is a folder of its own.
for area in tests/*/; do
  area="${area%/}"
  allowed[$area]="$area testing tools $program"
done
for area in bench/*/; do
  area="${area%/}"
  allowed[$area]="$area testing $program"
done

# The real layers are the files named for what they are written on.
real_layers='^(ui/(sdl|x11)_[a-z_]+|playback/sdl_[a-z_]+|display/(sdl|x11)_[a-z_]+|[a-z]+/win32_[a-z0-9_]+)\.(h|cpp)$'
real_layers+='|^(testing|fuzz|tests/[a-z_]+|bench/[a-z_]+)/(sdl|x11|win32)_[a-z0-9_]+\.(h|cpp)$'
real_layers+='|^bench/[a-z_]+/[a-z0-9_]+_bench\.cpp$'
pulse_layers='^(playback|testing|tests/[a-z_]+|bench/[a-z_]+)/pulse_[a-z0-9_]+\.(h|cpp)$'
windows_files='(^|/)win32_[a-z0-9_]+\.(h|cpp)$'
# The headers of the Windows API, of DirectX and of the COM interfaces,
# matched without regard to case as Windows itself spells them either way.
windows_headers='^#include <(windows|win[a-z0-9]*|ddraw|d3d[a-z0-9]*|dxgi[a-z0-9]*|dsound|dinput|mmsystem|mmdeviceapi|audioclient|functiondiscoverykeys[a-z_]*|objbase|combaseapi|ole2|oleauto|unknwn|shellapi|shellscalingapi|shlobj|shlwapi|commctrl|commdlg|dwmapi|uxtheme|versionhelpers|tlhelp32|psapi|powrprof|setupapi|avrt|ks[a-z]*|initguid)\.h>'

faults=0
# Names each file of FOLDER whose includes match INCLUDES (without regard to
# case, as Windows spells its headers either way) unless its path matches
# FILES.
only_in() {
  local folder="$1" includes="$2" files="$3" why="$4" file included
  while IFS=: read -r file _ included; do
    if [[ ! "$file" =~ $files ]]; then
      echo "$file includes ${included#\#include }: $why"
      faults=$((faults + 1))
    fi
  done < <(grep -rniE "$includes" "$folder" --include='*.h' --include='*.cpp' || true)
}

for folder in "${!allowed[@]}"; do
  [[ -d "$folder" ]] || continue
  while IFS=: read -r file _ included; do
    target="${included#*\"}"
    target="${target%\"*}"
    # An include names a folder of the program or testing/ by its first part,
    # and an area of tests/ or bench/ by its first two.
    case "$target" in
      tests/* | bench/*) target="$(cut -d/ -f1-2 <<<"$target")" ;;
      *) target="${target%%/*}" ;;
    esac
    if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
      echo "$file includes $target/: $folder/ may include only ${allowed[$folder]}"
      faults=$((faults + 1))
    fi
  done < <(grep -rnE '^#include "' "$folder" --include='*.h' --include='*.cpp' || true)
  only_in "$folder" '^#include <(SDL|X11)' "$real_layers" "only the real platform, player and display layers may"
  only_in "$folder" '^#include <pulse/' "$pulse_layers" "only the PulseAudio layers (pulse_* files) may"
  only_in "$folder" "$windows_headers" "$windows_files" "only the Windows layers (win32_* files) may"
done
if ((faults > 0)); then
  exit 1
fi
echo "every include points one way"
