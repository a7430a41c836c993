# The zip writer (packaging/write_zip.cmake) on a small folder whose names
# sort one way in byte order and another in a language's collation ("B"
# before "a", "ch" before "h"), with a file only its owner may read: the
# entries come in byte order, each 0644 at the given time (an odd second as
# the next even one: a zip keeps two), and a copy of the folder with other
# times and modes, written under another umask with the time taken from
# SOURCE_DATE_EPOCH, gives the same bytes. Without a time it refuses.
# Arguments: WRITER, WORK_DIR.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
foreach(name IN ITEMS h.txt ch.txt a.txt B.txt MUSICDAT/yeah.xm README.txt ombrel99.exe)
  file(WRITE ${WORK_DIR}/first/${name} "${name}\n")
endforeach()
file(CHMOD ${WORK_DIR}/first/README.txt PERMISSIONS OWNER_READ OWNER_WRITE)
file(COPY ${WORK_DIR}/first/ DESTINATION ${WORK_DIR}/second)
file(CHMOD ${WORK_DIR}/second/ombrel99.exe PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
execute_process(COMMAND touch -d @1234567890 ${WORK_DIR}/second/a.txt ${WORK_DIR}/second/MUSICDAT/yeah.xm)

# Runs the writer under a umask, with the environment's SOURCE_DATE_EPOCH set
# or unset, and its other arguments.
function(write umask epoch out)
  set(environment -u SOURCE_DATE_EPOCH)
  if(epoch)
    set(environment SOURCE_DATE_EPOCH=${epoch})
  endif()
  execute_process(COMMAND sh -c "umask ${umask} && exec env \"$@\"" sh ${environment}
                          ${CMAKE_COMMAND} ${ARGN} -P ${WRITER}
                  RESULT_VARIABLE result ERROR_VARIABLE errors)
  set(${out} "${result}: ${errors}" PARENT_SCOPE)
endfunction()

write(022 "" first -DFOLDER=${WORK_DIR}/first -DZIP=${WORK_DIR}/first.zip -DMTIME=1797176615)
if(NOT first MATCHES "^0: ")
  message(FATAL_ERROR "the writer failed: ${first}")
endif()
write(077 1797176615 second -DFOLDER=${WORK_DIR}/second -DZIP=${WORK_DIR}/second.zip)
if(NOT second MATCHES "^0: ")
  message(FATAL_ERROR "the writer failed under umask 077: ${second}")
endif()
file(SHA256 ${WORK_DIR}/first.zip first_sum)
file(SHA256 ${WORK_DIR}/second.zip second_sum)
if(NOT first_sum STREQUAL second_sum)
  message(FATAL_ERROR "two zips of the same files differ: ${WORK_DIR}/first.zip and ${WORK_DIR}/second.zip")
endif()

# zipinfo -T: "MODE VERSION SYSTEM SIZE TYPE METHOD YYYYMMDD.HHMMSS NAME".
execute_process(COMMAND zipinfo -T ${WORK_DIR}/first.zip OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "zipinfo cannot read ${WORK_DIR}/first.zip")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(entries)
foreach(line IN LISTS lines)
  if(line MATCHES "^[-d]r.* unx .* ([0-9]+\\.[0-9]+) (.+)$")
    list(APPEND entries "${CMAKE_MATCH_2}")
    # 2026-12-13 15:43:35 UTC, to the next even second
    if(NOT line MATCHES "^-rw-r--r-- .* 20261213\\.154336 ")
      message(FATAL_ERROR "an entry not 0644 at 2026-12-13 15:43:36: ${line}")
    endif()
  endif()
endforeach()
set(expected B.txt MUSICDAT/yeah.xm README.txt a.txt ch.txt h.txt ombrel99.exe)
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "the entries are ${entries}, not ${expected}")
endif()

write(022 "" refused -DFOLDER=${WORK_DIR}/first -DZIP=${WORK_DIR}/third.zip)
if(refused MATCHES "^0: " OR NOT refused MATCHES "needs the entries' time: MTIME or SOURCE_DATE_EPOCH")
  message(FATAL_ERROR "without a time the writer did not refuse as it should: ${refused}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
