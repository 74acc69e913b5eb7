# What both ARM toolchain files share; they set VELDC_TARGET_TRIPLET, VELDC_DEB_ARCH
# and VELDC_QEMU first.
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR ${VELDC_TARGET_TRIPLET})
set(CMAKE_C_COMPILER ${VELDC_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VELDC_TARGET_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${VELDC_TARGET_TRIPLET})

# Libraries and headers come only from the target's multiarch folders and the cross
# compiler's own root, never from the build machine's; programs (gzip) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VELDC_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# ctest (and the test discovery after each link) runs the target's programs in the
# user-mode emulator. -L names where the target's loader and libraries are: the
# multiarch ones under / (/lib/ld-linux-armhf.so.3, /usr/lib/arm-linux-gnueabihf),
# which ncurses brought. The cross compiler's copies in /usr/<triplet> are for linking
# only: their loader is another build of glibc than the multiarch C library it would
# load, and a child forked under that mixture crashes.
set(CMAKE_CROSSCOMPILING_EMULATOR ${VELDC_QEMU} -L /)

# The package says which machine it is for.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VELDC_DEB_ARCH} CACHE STRING "Debian architecture of the package")
