# The Windows zip, ombrel99-<version>-win64.zip, made by the target ombrel_zip
# (cmake --build <tree> --target ombrel_zip) from what is installed here:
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

set(OMBREL_WINDOWS_ZIP ${PROJECT_BINARY_DIR}/ombrel99-${PROJECT_VERSION}-win64.zip)
add_custom_target(ombrel_zip
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DZIP=${OMBREL_WINDOWS_ZIP} -P ${PROJECT_SOURCE_DIR}/packaging/pack_zip.cmake
  COMMENT "Packing ${OMBREL_WINDOWS_ZIP}"
  VERBATIM)
add_dependencies(ombrel_zip ombrel99)
