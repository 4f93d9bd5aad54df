# Cross build for 64-bit Windows with Debian's mingw-w64 (POSIX thread model), with
# test programs run under Wine.
#
#   cmake -S . -B build-mingw -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DZEFRA_BACKEND=windows
#
# The POSIX variants of the compilers are named on purpose: only they give
# std::thread, std::mutex and std::condition_variable (through winpthreads); the
# "-win32" variants of GCC 12 do not.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZEFRA_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${ZEFRA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEFRA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZEFRA_MINGW_TRIPLET}-windres)
# ar, ranlib, strip and the other binutils are found from the compiler's prefix.

# Headers, libraries and package files come from the target tree only; build-time
# programs (code generators, the emulator) come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZEFRA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The host's pkg-config is used, but it must describe only the target's libraries.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${ZEFRA_MINGW_TRIPLET}/lib/pkgconfig)

# Everything is linked statically (libgcc, libstdc++, winpthreads), so a program
# needs only DLLs that ship with Windows and can be copied alone.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest, try_run and gtest_discover_tests put this in front of every target
# program they run. Run through sh so that the script needs no execute bit.
set(CMAKE_CROSSCOMPILING_EMULATOR "/bin/sh;${CMAKE_CURRENT_LIST_DIR}/wine-run.sh"
    CACHE STRING "Runs a Windows program on the build host")
