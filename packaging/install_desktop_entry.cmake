# Writes and installs the desktop entry at install time, when
# CMAKE_INSTALL_PREFIX is the prefix really installed to, so that Path= names
# the installed songs' folder. file(INSTALL) adds DESTDIR by itself.
set(OMBREL_INSTALLED_SONG_FOLDER "${CMAKE_INSTALL_PREFIX}/${OMBREL_SONG_FOLDER}")
set(entry "${OMBREL_WORK_FOLDER}/${OMBREL_APP_ID}.desktop")
configure_file("${OMBREL_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
file(INSTALL "${entry}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${OMBREL_APPLICATIONS_FOLDER}")
