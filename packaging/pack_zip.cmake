# Packs what a build tree installs into a zip (the Windows build's target
# ombrel_zip runs it): installs it, stripped, into a fresh folder beside the
# zip, and writes the zip with write_zip.cmake, every entry at the time
# SOURCE_DATE_EPOCH or, without it, the time of the source tree's last
# commit, so that one commit gives the same zip. Stripping an exe writes a
# time into its header too, SOURCE_DATE_EPOCH when it is set, so it is set
# to that time for the installation.
# Arguments: BUILD_DIR, SOURCE_DIR, ZIP.
cmake_minimum_required(VERSION 3.25)
foreach(argument IN ITEMS BUILD_DIR SOURCE_DIR ZIP)
  if(NOT ${argument})
    message(FATAL_ERROR "pack_zip.cmake needs ${argument}")
  endif()
endforeach()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(MTIME $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct OUTPUT_VARIABLE MTIME
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result ERROR_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the zip's time: ${SOURCE_DIR} is no git checkout, so set SOURCE_DATE_EPOCH "
                        "(seconds since 1970) to the time its entries should have")
  endif()
endif()

set(ENV{SOURCE_DATE_EPOCH} ${MTIME})
set(FOLDER ${ZIP}.contents)
file(REMOVE_RECURSE ${FOLDER})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${FOLDER} --strip
                OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "installing ${BUILD_DIR} into ${FOLDER} failed (${result})")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/write_zip.cmake)
file(REMOVE_RECURSE ${FOLDER})
