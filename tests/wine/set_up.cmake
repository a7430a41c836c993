# What the Wine tests share, made once for the test run: ombrel99.exe and its
# files unpacked from the Windows zip into OUT/zip, and a fresh Wine prefix in
# OUT/prefix, which each test copies. The zip must exist: scripts/test makes
# it (scripts/windows) before it runs these tests.
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${WINE64}" OR NOT EXISTS "${WINESERVER}")
  message(FATAL_ERROR "wine64 and wineserver are missing: scripts/setup.sh windows installs them")
endif()
if(NOT EXISTS ${ZIP})
  message(FATAL_ERROR "${ZIP} is missing: scripts/windows builds it")
endif()
file(REMOVE_RECURSE ${OUT}/zip)
file(ARCHIVE_EXTRACT INPUT ${ZIP} DESTINATION ${OUT}/zip)

set(ENV{WINEPREFIX} ${OUT}/prefix)
set(ENV{WINEDEBUG} -all)
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
unset(ENV{DISPLAY})
# A server left from an earlier run would keep the old prefix alive.
execute_process(COMMAND ${WINESERVER} -k OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND ${WINESERVER} -w OUTPUT_QUIET ERROR_QUIET)
file(REMOVE_RECURSE ${OUT}/prefix)
execute_process(COMMAND ${WINE64} wineboot --init RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
# -k saves the registry and ends the server: the copies start their own.
execute_process(COMMAND ${WINESERVER} -k OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND ${WINESERVER} -w OUTPUT_QUIET ERROR_QUIET)
if(NOT result EQUAL 0 OR NOT EXISTS ${OUT}/prefix/system.reg)
  message(FATAL_ERROR "wineboot could not make the Wine prefix ${OUT}/prefix (${result}):\n${output}")
endif()
