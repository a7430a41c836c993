# Runs the fuzz target for the test command.
#   MODE=regressions  every file under INPUTS (folders) once; any crash fails
#   MODE=run          fuzzing for SECONDS from a scratch copy of INPUTS
# A finding is written to WORK_DIR/findings, named after its hash, ready to be
# added to fuzz/regressions once its fault is mended.
# Arguments: FUZZER, MODE, INPUTS, OPTIONS, WORK_DIR, and SECONDS for a run.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/corpus ${WORK_DIR}/findings)
if(MODE STREQUAL "regressions")
  set(files)
  foreach(folder IN LISTS INPUTS)
    file(GLOB_RECURSE found LIST_DIRECTORIES false ${folder}/*)
    list(FILTER found EXCLUDE REGEX "/README[^/]*$")
    list(APPEND files ${found})
  endforeach()
  list(LENGTH files count)
  if(count EQUAL 0)
    message(FATAL_ERROR "no inputs under ${INPUTS}")
  endif()
  message(STATUS "running ${count} kept inputs once each")
  execute_process(
    COMMAND ${FUZZER} ${OPTIONS} -artifact_prefix=${WORK_DIR}/findings/ ${files}
    RESULT_VARIABLE result)
elseif(MODE STREQUAL "run")
  execute_process(
    COMMAND ${FUZZER} ${OPTIONS} -max_total_time=${SECONDS}
      -artifact_prefix=${WORK_DIR}/findings/ ${WORK_DIR}/corpus ${INPUTS}
    RESULT_VARIABLE result)
else()
  message(FATAL_ERROR "MODE must be regressions or run, not '${MODE}'")
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the fuzz target failed (${result}); the input is in ${WORK_DIR}/findings")
endif()
