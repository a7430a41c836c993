# Installing Ombrel '99 the way a Linux desktop expects, and its Debian package.
#
#   <prefix>/bin/ombrel99
#   <prefix>/share/ombrel99/MUSICDAT/*.xm                 the bundled songs
#   <prefix>/share/applications/<id>.desktop              starts it in that folder
#   <prefix>/share/icons/hicolor/<n>x<n>/apps/<id>.png    32, 64 and 128 pixels
#   <prefix>/share/metainfo/<id>.metainfo.xml             AppStream, with the screenshot
#   <prefix>/share/man/man6/ombrel99.6.gz                  the manual page, and the guardian's
#   <prefix>/share/doc/ombrel99/copyright                 the licences, machine-readable
#   <prefix>/share/doc/ombrel99/changelog.gz              the releases
#
# The program reads MUSICDAT from the current directory; the desktop entry's
# Path= key makes that the installed songs' folder. Path= is written at
# install time, so it names the prefix actually installed to (cmake --install
# --prefix, or /usr in the package).
include(GNUInstallDirs)

set(OMBREL_APP_ID "io.github.ombrel99.Ombrel99" CACHE STRING
    "Reverse-DNS id of the desktop entry, icon and AppStream component")
set(OMBREL_SCREENSHOT_URL "https://ombrel99.github.io/docs/menu.png" CACHE STRING
    "Where software centres fetch the screenshot (docs/menu.png) from")
set(OMBREL_PACKAGE_MAINTAINER "Ombrel '99 maintainers <maintainers@ombrel99.invalid>" CACHE STRING
    "The Maintainer field of the Debian package")
set(OMBREL_SONG_FOLDER ${CMAKE_INSTALL_DATADIR}/ombrel99)

# The display guardian goes beside the program, where the program looks for it.
install(TARGETS ombrel99 ombrel99-guardian RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/MUSICDAT DESTINATION ${OMBREL_SONG_FOLDER}
        FILES_MATCHING PATTERN "*.xm")

set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/ombrel99.metainfo.xml.in
               ${packaging_out}/${OMBREL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${packaging_out}/${OMBREL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(CODE "
  set(OMBREL_APP_ID \"${OMBREL_APP_ID}\")
  set(OMBREL_SONG_FOLDER \"${OMBREL_SONG_FOLDER}\")
  set(OMBREL_APPLICATIONS_FOLDER \"${CMAKE_INSTALL_DATADIR}/applications\")
  set(OMBREL_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/packaging/ombrel99.desktop.in\")
  set(OMBREL_WORK_FOLDER \"${packaging_out}\")
  include(\"${PROJECT_SOURCE_DIR}/packaging/install_desktop_entry.cmake\")")

# The icon theme wants PNG files; the program's own icon is a 32-pixel ICO.
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
add_executable(icon_png ${PROJECT_SOURCE_DIR}/packaging/icon_png.cpp)
target_link_libraries(icon_png PRIVATE ombrel_ui_formats PkgConfig::PNG)
set(icon_files)
foreach(factor IN ITEMS 1 2 4)
  math(EXPR size "32 * ${factor}")
  set(icon ${packaging_out}/icons/${size}x${size}/${OMBREL_APP_ID}.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}/icons/${size}x${size}
    COMMAND icon_png ${PROJECT_SOURCE_DIR}/assets/MAINICON.ico ${factor} ${icon}
    DEPENDS icon_png ${PROJECT_SOURCE_DIR}/assets/MAINICON.ico
    COMMENT "Writing the ${size}-pixel icon")
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  list(APPEND icon_files ${icon})
endforeach()
add_custom_target(ombrel_icons ALL DEPENDS ${icon_files})

# The manual pages and the changelog go compressed, as Debian keeps them:
# gzip -9 without a name or a time stamp, so the bytes depend on the text only.
find_program(OMBREL_GZIP gzip REQUIRED)
set(compressed_files)
foreach(page IN ITEMS ombrel99.6 ombrel99-guardian.6 changelog)
  set(source ${PROJECT_SOURCE_DIR}/packaging/${page})
  set(compressed ${packaging_out}/${page}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${OMBREL_GZIP} -9 --no-name --stdout ${source} > ${compressed}
    DEPENDS ${source}
    COMMENT "Compressing ${page}")
  list(APPEND compressed_files ${compressed})
endforeach()
add_custom_target(ombrel_compressed_docs ALL DEPENDS ${compressed_files})
install(FILES ${packaging_out}/ombrel99.6.gz ${packaging_out}/ombrel99-guardian.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${packaging_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The copyright file in Debian's machine-readable format, with the program's
# licence taken from LICENSE: a licence text in it is the LICENSE file's text
# from "Permission" on, each line indented by one blank and an empty line
# written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
string(FIND "${license_text}" "Permission" permission_at)
string(SUBSTRING "${license_text}" ${permission_at} -1 license_text)
string(STRIP "${license_text}" license_text)
string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REGEX REPLACE "\n" "\n " license_text "${license_text}")
set(OMBREL_LICENSE_TEXT " ${license_text}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${packaging_out}/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
install(FILES ${packaging_out}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: `cpack -G DEB` in a build tree. Its dependencies come
# from the binary (dpkg-shlibdeps), not from a list kept here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ombrel99)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "music disk: eight tracker songs in a picture menu")
set(CPACK_PACKAGE_DESCRIPTION
    "Ombrel '99 is a music disk in the late-1990s manner: one picture menu of eight
songs. Point at a title and it lights; click it and that song plays, looping,
until you choose another. The eight XM songs come with it.")
set(CPACK_PACKAGE_CONTACT "${OMBREL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${OMBREL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The message box's text is drawn by SDL_ttf in a font that fontconfig finds;
# the program loads the two when a box first opens, not when it starts, so
# they are not in the binary's links for dpkg-shlibdeps to find. Without them
# the box falls back to SDL's own, hence a recommendation, not a dependency.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-ttf-2.0-0, libfontconfig1, fonts-dejavu-core")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Installing into a staging folder under the real prefix keeps
# CMAKE_INSTALL_PREFIX at /usr while the desktop entry is written.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
