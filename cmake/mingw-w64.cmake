# Cross-compiling for Windows x86-64 with Debian's mingw-w64 (posix thread model).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DKEL_WIN_TOOLCHAIN=<toolchain folder> ...
# KEL_WIN_TOOLCHAIN is the folder that scripts/win-toolchain.sh prints with --prefix: Qt, GLEW,
# log4cxx and their libraries built for Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KEL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KEL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KEL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KEL_MINGW}-windres)
set(CMAKE_STRIP ${KEL_MINGW}-strip)

# Passed on to the try_compile projects that CMake configures with this file.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KEL_WIN_TOOLCHAIN)
set(CMAKE_FIND_ROOT_PATH /usr/${KEL_MINGW})
if(KEL_WIN_TOOLCHAIN)
  list(APPEND CMAKE_FIND_ROOT_PATH ${KEL_WIN_TOOLCHAIN})
  list(APPEND CMAKE_PREFIX_PATH ${KEL_WIN_TOOLCHAIN})
endif()
# Libraries, headers and packages for the target; programs (moc, rcc, uic) from this machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
