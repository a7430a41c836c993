# The Debian package, looked at without installing it on this machine: its
# fields, dependencies computed from the binary (each library the program
# links, with the versions dpkg-shlibdeps found, and no sanitizer runtime),
# the same files as the staged installation, an install and purge into a
# private dpkg root that leaves nothing behind, and Debian's own check of
# packages (lintian) with neither an error nor a warning. Every member of
# the package, and every file in its control and data archives, is owned by
# root and has the time SOURCE_DATE_EPOCH, and every folder in them is 0755,
# so that one commit gives the same package under any umask.
# Arguments: DEB_DIR, STAGE, APP_ID, SOURCE_DIR, VERSION, WORK_DIR,
# SOURCE_DATE_EPOCH.
cmake_minimum_required(VERSION 3.25)
set(failures)
macro(fail text)
  list(APPEND failures "${text}")
endmacro()

file(GLOB debs ${DEB_DIR}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package in ${DEB_DIR}, found: ${debs}")
endif()

function(field name out)
  execute_process(COMMAND dpkg-deb --field ${debs} ${name} OUTPUT_VARIABLE value
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --field ${name} failed")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

field(Package package)
field(Version version)
field(Depends depends)
field(Recommends recommends)
if(NOT package STREQUAL "ombrel99")
  fail("Package is '${package}'")
endif()
if(NOT version STREQUAL "${VERSION}")
  fail("Version is '${version}', the project's is ${VERSION}")
endif()

# Depends: "name (>= version), name, ..."
string(REPLACE ", " ";" dependencies "${depends}")
set(names)
foreach(dependency IN LISTS dependencies)
  string(REGEX MATCH "^[^ ]+" name "${dependency}")
  list(APPEND names ${name})
  if(name MATCHES "asan|ubsan|lsan")
    fail("the package depends on a sanitizer runtime: ${dependency}")
  endif()
  # The dependency must be satisfiable here, on the system it was built for.
  execute_process(COMMAND dpkg-query -W -f=\${Version} ${name}
                  OUTPUT_VARIABLE installed RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    fail("${name} is not a package of this system")
  elseif(dependency MATCHES "\\(([<>=]+) ([^)]+)\\)")
    execute_process(COMMAND dpkg --compare-versions ${installed} ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}
                    RESULT_VARIABLE satisfied)
    if(NOT satisfied EQUAL 0)
      fail("${dependency} is not met by ${name} ${installed}")
    endif()
  endif()
endforeach()
foreach(library IN ITEMS libc6 libstdc++6 libsdl2-2.0-0 libopenmpt0 libx11-6)
  if(NOT library IN_LIST names)
    fail("Depends lacks ${library} (it is '${depends}')")
  endif()
endforeach()
# The message box's font stack is loaded when a box first opens.
foreach(library IN ITEMS libsdl2-ttf-2.0-0 libfontconfig1)
  if(NOT recommends MATCHES "(^|, )${library}(,|$)")
    fail("Recommends lacks ${library} (it is '${recommends}')")
  endif()
endforeach()
foreach(versioned IN ITEMS libsdl2-2.0-0 libopenmpt0)
  if(NOT depends MATCHES "${versioned} \\(>= [0-9]")
    fail("Depends gives no version for ${versioned}, so it was not computed from the binary")
  endif()
endforeach()

# The package's files are the staged installation's.
execute_process(COMMAND dpkg-deb --contents ${debs} OUTPUT_VARIABLE listing RESULT_VARIABLE result)
string(REGEX MATCHALL "\\./usr/[^\n]*[^/\n]\n" entries "${listing}")
set(packaged)
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^\\./usr/|\n$" "" entry "${entry}")
  list(APPEND packaged ${entry})
endforeach()
list(SORT packaged)
include(${CMAKE_CURRENT_LIST_DIR}/expected_files.cmake)
if(NOT packaged STREQUAL expected_files)
  fail("the package holds ${packaged}\n    instead of ${expected_files}")
endif()

# The ar archive's members: after the 8-byte magic, each a 60-byte header
# (name 16, time 12, owner 6, group 6, mode 8, size 10, then "`\n") and its
# data, padded to an even length.
file(SIZE ${debs} deb_size)
set(offset 8)
set(members)
while(offset LESS deb_size)
  file(READ ${debs} header OFFSET ${offset} LIMIT 60)
  string(SUBSTRING "${header}" 0 16 name)
  string(SUBSTRING "${header}" 16 12 time)
  string(SUBSTRING "${header}" 28 6 owner)
  string(SUBSTRING "${header}" 34 6 group)
  string(SUBSTRING "${header}" 48 10 size)
  foreach(field IN ITEMS name time owner group size)
    string(STRIP "${${field}}" ${field})
  endforeach()
  list(APPEND members ${name})
  if(NOT time STREQUAL "${SOURCE_DATE_EPOCH}" OR NOT owner STREQUAL "0" OR NOT group STREQUAL "0")
    fail("the member ${name} has the time ${time} and the owner ${owner}:${group}, "
         "not ${SOURCE_DATE_EPOCH} and 0:0")
  endif()
  math(EXPR offset "${offset} + 60 + ${size} + ${size} % 2")
endwhile()
if(NOT members MATCHES "^debian-binary;control\\.tar\\.[a-z]+;data\\.tar\\.[a-z]+$")
  fail("the package's members are ${members}")
endif()

# The control and data archives: tar's listing in UTC, one line a file,
# "MODE OWNER/GROUP SIZE DATE TIME NAME".
set(ENV{TZ} UTC)
set(ENV{SOURCE_DATE_EPOCH} ${SOURCE_DATE_EPOCH})
string(TIMESTAMP package_time "%Y-%m-%d %H:%M:%S" UTC) # SOURCE_DATE_EPOCH, as tar shows it
foreach(part IN ITEMS ctrl-tarfile fsys-tarfile)
  execute_process(COMMAND dpkg-deb --${part} ${debs} COMMAND tar -tv --full-time --numeric-owner
                  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    fail("dpkg-deb --${part} | tar -tv failed")
    continue()
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([^ ]+) +0/0 +[0-9]+ ${package_time} ")
      fail("${part}: not owned by root (0/0) with the time ${package_time}: ${line}")
      continue()
    endif()
    set(mode ${CMAKE_MATCH_1})
    if(mode MATCHES "^d" AND NOT mode STREQUAL "drwxr-xr-x")
      fail("${part}: a folder whose mode is not 0755: ${line}")
    endif()
  endforeach()
endforeach()

# Install and purge in a private root: dpkg keeps its own database there, so
# this machine's packages are untouched (the dependencies are not there, and
# need not be, to see the package's own files come and go).
set(root ${WORK_DIR}/dpkg-root)
file(REMOVE_RECURSE ${root})
file(MAKE_DIRECTORY ${root}/var/lib/dpkg/info ${root}/var/lib/dpkg/updates)
file(TOUCH ${root}/var/lib/dpkg/status ${root}/var/lib/dpkg/available)
set(dpkg dpkg --root=${root} --force-depends --force-not-root --log=/dev/null)
execute_process(COMMAND ${dpkg} --install ${debs} RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  fail("dpkg --install into a private root failed: ${err}")
endif()
foreach(file IN LISTS expected_files)
  if(NOT EXISTS ${root}/usr/${file})
    fail("after dpkg --install, ${file} is missing")
  endif()
endforeach()
execute_process(COMMAND ${dpkg} --purge ombrel99 RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  fail("dpkg --purge failed: ${err}")
endif()
file(GLOB_RECURSE left RELATIVE ${root} ${root}/usr/*)
if(EXISTS ${root}/usr OR left)
  fail("dpkg --purge left behind: usr/ ${left}")
endif()
file(REMOVE_RECURSE ${root})

# Lintian reads only the package, so it runs offline; run as root, as in CI,
# it says on stderr that it would rather not, and goes on.
find_program(lintian lintian)
if(NOT lintian)
  fail("lintian is not installed (scripts/setup.sh test installs it)")
else()
  execute_process(COMMAND ${lintian} --fail-on error,warning ${debs}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    fail("lintian finds errors or warnings (exit ${result}):\n${out}${err}")
  endif()
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "the package ${debs}:\n  ${text}")
endif()
