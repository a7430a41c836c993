# The tests of the Windows build run under Wine (Debian's wine64), without a
# display. Each run of the tests makes a Wine prefix of its own in the build
# tree first (the fixture wine_prefix) and stops its Wine server last, so
# nothing of an earlier run is reused and nothing is left running.
find_program(OMBREL_WINE64 NAMES wine64 HINTS /usr/lib/wine REQUIRED)
find_program(OMBREL_WINESERVER NAMES wineserver HINTS /usr/lib/wine REQUIRED)
set(OMBREL_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
# Quiet, and without the .NET and HTML engines that Wine would otherwise
# offer to install into a new prefix.
set(OMBREL_WINE_ENVIRONMENT
  --unset=DISPLAY --unset=WAYLAND_DISPLAY
  WINEPREFIX=${OMBREL_WINE_PREFIX} WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=")
# Every test program of this build is started through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${OMBREL_WINE_ENVIRONMENT} ${OMBREL_WINE64})

set(wine_prefix_args
  -DWINE64=${OMBREL_WINE64} -DWINESERVER=${OMBREL_WINESERVER} -DPREFIX=${OMBREL_WINE_PREFIX}
  -P ${CMAKE_CURRENT_LIST_DIR}/wine_prefix.cmake)
add_test(NAME wine_prefix COMMAND ${CMAKE_COMMAND} -E env ${OMBREL_WINE_ENVIRONMENT}
                                  ${CMAKE_COMMAND} -DACTION=make ${wine_prefix_args})
add_test(NAME wine_server_stop COMMAND ${CMAKE_COMMAND} -E env ${OMBREL_WINE_ENVIRONMENT}
                                       ${CMAKE_COMMAND} -DACTION=stop ${wine_prefix_args})
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300 LABELS windows)
set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60 LABELS windows)

# Under Wine a test program runs whole, as one test: starting a program in
# Wine costs more than most test cases, and googletest's output names every
# case that fails. The test areas call gtest_discover_tests as in the Linux
# build; here it means this.
function(gtest_discover_tests target)
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600 LABELS windows)
endfunction()
