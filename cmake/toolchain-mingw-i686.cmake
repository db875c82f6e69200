# SPDX-License-Identifier: MIT
# 32-bit Windows, the platform Torvane ships for. Programs run under Wine's 32-bit loader.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(TORVANE_MINGW_TRIPLE i686-w64-mingw32)
set(TORVANE_WINE_LOADER wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
