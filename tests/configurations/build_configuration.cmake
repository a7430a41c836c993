# Builds TARGETS (all when empty) in the tree configure_all.cmake made for
# one combination of the options, WORK_DIR/CONFIGURATION.
# Arguments: WORK_DIR, CONFIGURATION, TARGETS (optional).
cmake_minimum_required(VERSION 3.25)
foreach(argument IN ITEMS WORK_DIR CONFIGURATION)
  if(NOT ${argument})
    message(FATAL_ERROR "build_configuration.cmake needs ${argument}")
  endif()
endforeach()
set(targets)
if(TARGETS)
  set(targets --target ${TARGETS})
endif()
string(TIMESTAMP started "%s")
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/${CONFIGURATION} ${targets} -j 2
                RESULT_VARIABLE result)
string(TIMESTAMP ended "%s")
math(EXPR seconds "${ended} - ${started}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${CONFIGURATION} does not build (${seconds} s)")
endif()
message(STATUS "${CONFIGURATION}: built in ${seconds} s")
