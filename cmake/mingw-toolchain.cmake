# SPDX-License-Identifier: MIT
# The part both MinGW-w64 toolchain files share; they set TORVANE_MINGW_TRIPLE and
# TORVANE_WINE_LOADER first. The posix-threads compilers are used since the code runs
# std::thread, and the C and C++ runtimes are linked statically so each .exe runs on its own.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${TORVANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TORVANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TORVANE_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TORVANE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Built programs (tests, add_test commands, custom commands) run under Wine through a wrapper
# that keeps one Wine prefix inside the build folder and quietens Wine's own log.
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run ${TORVANE_WINE_LOADER} ${CMAKE_BINARY_DIR}/wine-prefix)
