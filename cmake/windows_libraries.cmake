# SDL2, libopenmpt and googletest for Windows, as scripts/windows builds them
# from Debian's source packages into OMBREL_WINDOWS_LIBRARIES (see the
# toolchain file): static libraries, so that the program is one exe. The rest
# of the build names the two libraries as the Linux build's pkg-config does.
find_package(SDL2 2.26 CONFIG REQUIRED)
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_link_libraries(PkgConfig::SDL2 INTERFACE SDL2::SDL2-static)

find_path(OMBREL_OPENMPT_INCLUDE_DIR libopenmpt/libopenmpt.hpp REQUIRED)
find_library(OMBREL_OPENMPT_LIBRARY NAMES libopenmpt.a REQUIRED)
# A static libopenmpt brings the system libraries its pkg-config file lists
# as private.
get_filename_component(openmpt_library_dir ${OMBREL_OPENMPT_LIBRARY} DIRECTORY)
file(STRINGS ${openmpt_library_dir}/pkgconfig/libopenmpt.pc openmpt_private REGEX "^Libs\\.private:")
string(REGEX MATCHALL "-l[^ ]+" openmpt_private "${openmpt_private}")
list(TRANSFORM openmpt_private REPLACE "^-l" "")
add_library(PkgConfig::OPENMPT STATIC IMPORTED)
set_target_properties(PkgConfig::OPENMPT PROPERTIES
  IMPORTED_LOCATION ${OMBREL_OPENMPT_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${OMBREL_OPENMPT_INCLUDE_DIR}
  INTERFACE_LINK_LIBRARIES "${openmpt_private}")

# The Windows system libraries the program's own Windows layers link, as
# targets, since the build accepts only targets in link lines.
foreach(system_library IN ITEMS version)
  add_library(Windows::${system_library} INTERFACE IMPORTED)
  set_target_properties(Windows::${system_library} PROPERTIES INTERFACE_LINK_LIBRARIES ${system_library})
endforeach()
