# Writes a zip of the files in a folder so that the same files give the same
# bytes wherever, whenever and by whomever it is written:
#
#   cmake -DFOLDER=<folder> -DZIP=<zip> [-DMTIME=<seconds since 1970>] -P packaging/write_zip.cmake
#
#   - one entry for each file under FOLDER (none for the folders), in the byte
#     order of their paths, whatever the locale;
#   - each with the time MTIME, or SOURCE_DATE_EPOCH when MTIME is not
#     given: a zip keeps a time to two seconds in local time, and here the
#     local time is UTC, so an odd second is written as the next even one;
#   - each with the permissions 0644, whatever the umask or the files' own
#     (the zips hold nothing that such bits start);
#   - no extra fields (owners, exact times): Info-ZIP's zip -X, at -9.
#
# FOLDER is left as it is: the files are copied and their copies stamped.
cmake_minimum_required(VERSION 3.25)
foreach(argument IN ITEMS FOLDER ZIP)
  if(NOT ${argument})
    message(FATAL_ERROR "write_zip.cmake needs ${argument}")
  endif()
endforeach()
if(NOT DEFINED MTIME)
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    message(FATAL_ERROR "write_zip.cmake needs the entries' time: MTIME or SOURCE_DATE_EPOCH")
  endif()
  set(MTIME $ENV{SOURCE_DATE_EPOCH})
endif()
# 315532800 is 1980-01-01, the first time a zip can hold.
if(NOT MTIME MATCHES "^[0-9]+$" OR MTIME LESS 315532800)
  message(FATAL_ERROR "the entries' time must be seconds since 1970, from 1980 on, not '${MTIME}'")
endif()
get_filename_component(FOLDER ${FOLDER} ABSOLUTE)
if(NOT IS_DIRECTORY ${FOLDER})
  message(FATAL_ERROR "${FOLDER} is not a folder")
endif()
find_program(OMBREL_ZIP_PROGRAM zip)
find_program(OMBREL_TOUCH_PROGRAM touch)
if(NOT OMBREL_ZIP_PROGRAM OR NOT OMBREL_TOUCH_PROGRAM)
  message(FATAL_ERROR "writing a zip needs zip and touch (scripts/setup.sh windows installs them)")
endif()

# file(GLOB) and list(SORT) compare bytes, not the locale's collation.
file(GLOB_RECURSE files RELATIVE ${FOLDER} LIST_DIRECTORIES false ${FOLDER}/*)
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "${FOLDER} holds no files to zip")
endif()

get_filename_component(zip_path ${ZIP} ABSOLUTE)
set(copies ${zip_path}.files)
file(REMOVE_RECURSE ${copies})
file(REMOVE ${zip_path})
foreach(file IN LISTS files)
  get_filename_component(folder ${file} DIRECTORY)
  file(COPY ${FOLDER}/${file} DESTINATION ${copies}/${folder}
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()

function(run what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${copies} RESULT_VARIABLE result ERROR_VARIABLE errors
                  INPUT_FILE ${copies}.list)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}): ${errors}")
  endif()
endfunction()
list(JOIN files "\n" names)
file(WRITE ${copies}.list "${names}\n")
run("stamping the files' copies" ${OMBREL_TOUCH_PROGRAM} -d @${MTIME} -- ${files})
# zip reads the names from its standard input, in this order; in the C
# locale a name is stored as its bytes, without a flag that depends on the
# locale.
run("zip" ${CMAKE_COMMAND} -E env TZ=UTC LC_ALL=C ${OMBREL_ZIP_PROGRAM} -X -9 -q -D ${zip_path} -@)
file(REMOVE_RECURSE ${copies})
file(REMOVE ${copies}.list)
