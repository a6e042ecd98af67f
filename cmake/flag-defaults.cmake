# Release is -O2 with every compiler, as Debian builds its packages: CMake's
# -O3 makes the armhf library bigger and no faster.
set(CMAKE_C_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
