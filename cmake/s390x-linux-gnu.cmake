# Cross build for 64-bit big-endian s390x Linux with Debian's toolchain, so
# that the byte-order branches are compiled and tested; tests run under
# qemu-s390x. The target libraries come from the sysroot that
# scripts/install-deps unpacks from Debian's s390x packages.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)

set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)

# libc and the loader are the cross toolchain's; json-parser and GoogleTest
# the sysroot's, found at run time through the binaries' search paths.
set(VANDREL_S390X_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build/sysroot-s390x)
cmake_path(NORMAL_PATH VANDREL_S390X_SYSROOT)
if(NOT EXISTS ${VANDREL_S390X_SYSROOT}/usr/lib/s390x-linux-gnu/pkgconfig/json-parser.pc)
  message(FATAL_ERROR "no s390x sysroot in ${VANDREL_S390X_SYSROOT}: run scripts/install-deps")
endif()
# The host's compiled locales are little-endian: the guest reads its own.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/s390x-linux-gnu
  -E LOCPATH=${VANDREL_S390X_SYSROOT}/usr/lib/locale)

set(CMAKE_FIND_ROOT_PATH /usr/s390x-linux-gnu ${VANDREL_S390X_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(ENV{PKG_CONFIG_LIBDIR} ${VANDREL_S390X_SYSROOT}/usr/lib/s390x-linux-gnu/pkgconfig)
