# Cross-compiles for 64-bit Windows with Debian's mingw-w64 compilers
# (g++-mingw-w64-x86-64-posix). The posix thread model is the one whose C++
# library has std::thread, std::jthread and std::condition_variable_any; the
# win32 model lacks them. Everything the C and C++ runtimes bring (libgcc,
# libstdc++, winpthread) is linked in, so an exe needs no DLL beside it.
#
#   cmake -S . -B build/windows/ombrel99 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#     -DOMBREL_WINDOWS_LIBRARIES=<where SDL2 and libopenmpt for Windows are installed>
#
# scripts/windows builds those two libraries and configures the project so.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(OMBREL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${OMBREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OMBREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${OMBREL_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${OMBREL_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${OMBREL_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Headers, libraries and CMake packages come from mingw-w64's own tree and
# from the folder the Windows builds of our libraries are installed in, never
# from the build machine; programs (pkg-config, the embed tool's compiler) do.
set(OMBREL_WINDOWS_LIBRARIES "" CACHE STRING "The folders SDL2, libopenmpt and googletest for Windows are installed in")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES OMBREL_WINDOWS_LIBRARIES)
set(CMAKE_FIND_ROOT_PATH /usr/${OMBREL_MINGW_TRIPLE} ${OMBREL_WINDOWS_LIBRARIES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
