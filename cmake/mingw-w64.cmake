# Cross build for Windows x86-64 with Debian's MinGW-w64 (POSIX threads, SEH).
# Chain it behind the Qt kit's own toolchain file:
#   cmake -DCMAKE_TOOLCHAIN_FILE=KIT/lib/cmake/Qt6/qt.toolchain.cmake \
#         -DQT_CHAINLOAD_TOOLCHAIN_FILE=cmake/mingw-w64.cmake ...
# scripts/build-windows.sh does that.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(T3208_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${T3208_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${T3208_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${T3208_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${T3208_MINGW_TRIPLET}-objdump)

# Headers and libraries from the MinGW sysroot (and the Qt kit, which its own
# toolchain file adds); programs such as moc from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${T3208_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Where the compiler's own runtime DLLs lie (libstdc++-6, libgcc_s_seh-1,
# libwinpthread-1): the install rules look for a program's DLLs there too.
set(T3208_MINGW_RUNTIME_DIRS
    /usr/lib/gcc/${T3208_MINGW_TRIPLET}/12-posix
    /usr/${T3208_MINGW_TRIPLET}/lib)
