# The zip holds ombrel99.exe, README.txt and LICENSES.txt with Windows line
# ends, LICENSES.txt with the full licence of each library linked into the
# program, and MUSICDAT with the eight bundled songs as they are in the
# source tree, and nothing else. The exe names no folder it was built in,
# neither this tree nor the source tree (where scripts/windows builds the
# libraries too).
# Arguments: ZIP, SONGS, SOURCE_DIR, BUILD_DIR.
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS ${ZIP})
  message(FATAL_ERROR "${ZIP} is missing: the target ombrel_zip makes it (scripts/windows does)")
endif()
set(unpacked ${CMAKE_CURRENT_BINARY_DIR}/zip-contents)
file(REMOVE_RECURSE ${unpacked})
file(MAKE_DIRECTORY ${unpacked})
file(ARCHIVE_EXTRACT INPUT ${ZIP} DESTINATION ${unpacked})
file(GLOB_RECURSE files RELATIVE ${unpacked} LIST_DIRECTORIES false ${unpacked}/*)
list(SORT files)

set(expected LICENSES.txt MUSICDAT/alabaste.xm MUSICDAT/brain.xm MUSICDAT/drainbow.xm MUSICDAT/fbeatles.xm
             MUSICDAT/intros.xm MUSICDAT/sweet.xm MUSICDAT/yeah.xm MUSICDAT/yellow.xm README.txt ombrel99.exe)
if(NOT files STREQUAL expected)
  string(REPLACE ";" "\n  " files "${files}")
  string(REPLACE ";" "\n  " expected "${expected}")
  message(FATAL_ERROR "the zip holds\n  ${files}\nnot\n  ${expected}")
endif()

foreach(song IN ITEMS alabaste brain drainbow fbeatles intros sweet yeah yellow)
  file(SHA256 ${unpacked}/MUSICDAT/${song}.xm packed)
  file(SHA256 ${SONGS}/${song}.xm original)
  if(NOT packed STREQUAL original)
    message(FATAL_ERROR "MUSICDAT/${song}.xm in the zip differs from the bundled song")
  endif()
endforeach()

# Byte by byte (file(READ) as text drops the carriage returns): a line feed
# comes only after a carriage return.
foreach(text IN ITEMS README.txt LICENSES.txt)
  file(READ ${unpacked}/${text} content HEX)
  string(REGEX MATCHALL "0d0a|.." bytes "${content}")
  if(NOT "0d0a" IN_LIST bytes OR "0a" IN_LIST bytes)
    message(FATAL_ERROR "${text} does not end every line with CR LF")
  endif()
endforeach()

# Each statically linked library's licence in full: a line from each text
# that only the whole licence has.
file(READ ${unpacked}/LICENSES.txt licences)
foreach(line IN ITEMS
        "Redistributions in binary form must reproduce the above copyright" # libopenmpt, BSD
        "3. This notice may not be removed or altered from any source distribution." # SDL2, zlib
        "Files: mingw-w64-libraries/winpthreads/*" # winpthreads
        "Redistributions in binary form must reproduce the accompanying") # the mingw-w64 runtime, ZPL
  string(FIND "${licences}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "LICENSES.txt lacks \"${line}\"")
  endif()
endforeach()
file(READ ${unpacked}/ombrel99.exe magic LIMIT 2 HEX)
if(NOT magic STREQUAL "4d5a") # "MZ"
  message(FATAL_ERROR "ombrel99.exe is no Windows program")
endif()
file(STRINGS ${unpacked}/ombrel99.exe strings)
foreach(folder IN ITEMS ${SOURCE_DIR} ${BUILD_DIR})
  string(FIND "${strings}" "${folder}" at)
  if(NOT at EQUAL -1)
    string(SUBSTRING "${strings}" ${at} 120 around)
    message(FATAL_ERROR "ombrel99.exe names the folder it was built in: ${around}")
  endif()
endforeach()
file(REMOVE_RECURSE ${unpacked})
