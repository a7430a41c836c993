# Makes a fresh Wine prefix (ACTION=make) or stops its Wine server
# (ACTION=stop); run by the tests of the Windows build, in the environment
# that names the prefix.
if(ACTION STREQUAL "make")
  # A server left from an earlier run would keep the old prefix alive.
  execute_process(COMMAND ${WINESERVER} -k OUTPUT_QUIET ERROR_QUIET)
  file(REMOVE_RECURSE ${PREFIX})
  execute_process(COMMAND ${WINE64} wineboot --init
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR NOT EXISTS ${PREFIX}/system.reg)
    message(FATAL_ERROR "wineboot could not make the Wine prefix ${PREFIX} (${result}):\n${output}")
  endif()
elseif(ACTION STREQUAL "stop")
  # -k ends the server at once (by itself it would linger a few seconds
  # after the last program); -w returns once it has gone.
  execute_process(COMMAND ${WINESERVER} -k OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND ${WINESERVER} -w OUTPUT_QUIET ERROR_QUIET)
else()
  message(FATAL_ERROR "ACTION must be make or stop, not \"${ACTION}\"")
endif()
