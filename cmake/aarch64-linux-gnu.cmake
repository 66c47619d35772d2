# Cross-compiling for ARM 64-bit Linux with Debian's g++-aarch64-linux-gnu and multiarch :arm64 packages
# (the libraries under /usr/lib/aarch64-linux-gnu, the headers under /usr/include and its aarch64 folder).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake ...
# scripts/arm64-build.sh runs this in a build root that holds exactly that; the player goes to
# bin/linux-arm64/.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KEL_CROSS aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${KEL_CROSS}-gcc)
set(CMAKE_CXX_COMPILER ${KEL_CROSS}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${KEL_CROSS})
set(CMAKE_STRIP ${KEL_CROSS}-strip)
set(CMAKE_OBJCOPY ${KEL_CROSS}-objcopy)
set(CMAKE_OBJDUMP ${KEL_CROSS}-objdump)
set(CMAKE_READELF ${KEL_CROSS}-readelf)

# pkg-config reads the arm64 .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${KEL_CROSS}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Multiarch keeps both architectures under one prefix: libraries and packages are taken from the arm64
# folders (CMAKE_LIBRARY_ARCHITECTURE), programs (moc, rcc) from this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KEL_CROSS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_PREFIX_PATH /usr/lib/${KEL_CROSS}/cmake)
