# SPDX-License-Identifier: MIT
# 64-bit Windows, for running the Windows tests on hosts whose kernel cannot start 32-bit
# programs (Wine's 32-bit loader is itself a 32-bit Linux program). Windows is LLP64, so `long`
# stays 32 bits wide here as well.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(TORVANE_MINGW_TRIPLE x86_64-w64-mingw32)
set(TORVANE_WINE_LOADER wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
