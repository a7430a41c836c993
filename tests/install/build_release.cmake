# Builds the program as it is shipped (a release build, no sanitizers) in a
# tree of its own, installs it into a staging folder with DESTDIR, and makes
# the Debian package with CPack, whose times are SOURCE_DATE_EPOCH.
# Arguments: SOURCE_DIR, BUILD_DIR, STAGE, DEB_DIR, SOURCE_DATE_EPOCH.
cmake_minimum_required(VERSION 3.25)
foreach(argument IN ITEMS SOURCE_DIR BUILD_DIR STAGE DEB_DIR SOURCE_DATE_EPOCH)
  if(NOT ${argument})
    message(FATAL_ERROR "build_release.cmake needs ${argument}")
  endif()
endforeach()
set(ENV{SOURCE_DATE_EPOCH} ${SOURCE_DATE_EPOCH})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result})")
  endif()
endfunction()

run("configuring the release build" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR}
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr
    -DOMBREL_TESTS=OFF -DOMBREL_BENCH=OFF -DOMBREL_TOOLS=OFF)
run("building the release build" ${CMAKE_COMMAND} --build ${BUILD_DIR} -j 2)
file(REMOVE_RECURSE ${STAGE} ${DEB_DIR})
run("installing into ${STAGE}" ${CMAKE_COMMAND} -E env DESTDIR=${STAGE}
    ${CMAKE_COMMAND} --install ${BUILD_DIR})
run("making the Debian package" ${CMAKE_COMMAND} -E chdir ${BUILD_DIR}
    cpack -G DEB -B ${DEB_DIR} --config ${BUILD_DIR}/CPackConfig.cmake)
