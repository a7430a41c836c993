# The files an installation holds, relative to the prefix, in the variable
# expected_files. Needs APP_ID and SOURCE_DIR.
file(GLOB songs RELATIVE ${SOURCE_DIR}/MUSICDAT ${SOURCE_DIR}/MUSICDAT/*.xm)
set(expected_files
  bin/ombrel99
  bin/ombrel99-guardian
  share/applications/${APP_ID}.desktop
  share/doc/ombrel99/changelog.gz
  share/doc/ombrel99/copyright
  share/icons/hicolor/32x32/apps/${APP_ID}.png
  share/icons/hicolor/64x64/apps/${APP_ID}.png
  share/icons/hicolor/128x128/apps/${APP_ID}.png
  share/man/man6/ombrel99-guardian.6.gz
  share/man/man6/ombrel99.6.gz
  share/metainfo/${APP_ID}.metainfo.xml)
foreach(song IN LISTS songs)
  list(APPEND expected_files share/ombrel99/MUSICDAT/${song})
endforeach()
list(SORT expected_files)
