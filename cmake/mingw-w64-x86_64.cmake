# Cross-building the Windows programs on Debian with MinGW-w64:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The posix-threads compilers are the ones with std::thread; the win32-threads
# variant has none.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(JARCLONE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${JARCLONE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${JARCLONE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${JARCLONE_MINGW_TRIPLE}-windres)

# Headers and libraries come from the MinGW tree (and the build's own bundled
# libraries), programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${JARCLONE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program links its C and C++ runtimes and the thread library statically,
# so that it runs on a bare Windows without MinGW's DLLs.
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under wine, in the prefix that scripts/wine-run keeps.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
