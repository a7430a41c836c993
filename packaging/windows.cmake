# The Windows zip (cpack -G ZIP): ombrel99-<version>-win64.zip with
#
#   ombrel99.exe      the program, linked statically: nothing else to install
#   MUSICDAT\*.xm     the bundled songs, beside the program
#   README.txt        what it is and how to start it, with Windows line ends
#   LICENSES.txt      the licences of the libraries linked into the program,
#                     in full, with Windows line ends
#
# Explorer starts a program in its own folder, so the songs beside it are the
# ones it plays.
install(TARGETS ombrel99 RUNTIME DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/MUSICDAT DESTINATION . FILES_MATCHING PATTERN "*.xm")
foreach(text IN ITEMS README.txt LICENSES.txt)
  file(READ ${PROJECT_SOURCE_DIR}/packaging/windows/${text} content)
  string(REPLACE "\n" "\r\n" content "${content}")
  file(WRITE ${PROJECT_BINARY_DIR}/packaging/${text} "${content}")
  install(FILES ${PROJECT_BINARY_DIR}/packaging/${text} DESTINATION .)
endforeach()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ombrel99)
set(CPACK_PACKAGE_FILE_NAME ombrel99-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
