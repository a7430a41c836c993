# Configures and builds the fuzz target in a clang build tree of its own.
# Arguments: SOURCE_DIR, BUILD_DIR, CC, CXX.
foreach(argument IN ITEMS SOURCE_DIR BUILD_DIR CC CXX)
  if(NOT ${argument})
    message(FATAL_ERROR "build_fuzzer.cmake needs ${argument}; clang and clang++ must be installed")
  endif()
endforeach()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR}
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX}
    -DOMBREL_FUZZ=ON -DOMBREL_SANITIZE=ON
    -DOMBREL_TESTS=OFF -DOMBREL_BENCH=OFF -DOMBREL_TOOLS=OFF
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring the fuzz build in ${BUILD_DIR} failed")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target song_start_fuzzer -j 2
  RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building the fuzz target in ${BUILD_DIR} failed")
endif()
