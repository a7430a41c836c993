# Configures and generates a build tree for every combination of the options
# OMBREL_TESTS, OMBREL_TOOLS and OMBREL_BENCH, each in WORK_DIR/<name>, e.g.
# WORK_DIR/tests-on_tools-off_bench-on; a tree left from an earlier run is
# configured again. Generation fails on a target that a combination leaves
# out but another target still names (the project links targets only), so
# this catches in seconds what a build of that combination would. Every
# combination is tried; the failures are listed together.
# Arguments: SOURCE_DIR, WORK_DIR, GENERATOR, C_COMPILER, CXX_COMPILER, and
# LAUNCHER (a compiler launcher such as ccache, or empty).
cmake_minimum_required(VERSION 3.25)
foreach(argument IN ITEMS SOURCE_DIR WORK_DIR GENERATOR C_COMPILER CXX_COMPILER)
  if(NOT ${argument})
    message(FATAL_ERROR "configure_all.cmake needs ${argument}")
  endif()
endforeach()

set(failed)
foreach(tests IN ITEMS on off)
  foreach(tools IN ITEMS on off)
    foreach(bench IN ITEMS on off)
      set(name tests-${tests}_tools-${tools}_bench-${bench})
      string(TIMESTAMP started "%s")
      execute_process(
        COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/${name} -G ${GENERATOR}
          -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
          -DCMAKE_C_COMPILER_LAUNCHER=${LAUNCHER} -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}
          -DOMBREL_TESTS=${tests} -DOMBREL_TOOLS=${tools} -DOMBREL_BENCH=${bench}
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE errors)
      string(TIMESTAMP ended "%s")
      math(EXPR seconds "${ended} - ${started}")
      if(result EQUAL 0)
        message(STATUS "${name}: configured and generated in ${seconds} s")
      else()
        message("${name} does not configure:\n${errors}")
        list(APPEND failed ${name})
      endif()
    endforeach()
  endforeach()
endforeach()
if(failed)
  list(JOIN failed ", " names)
  message(FATAL_ERROR "build configurations that do not configure: ${names}")
endif()
