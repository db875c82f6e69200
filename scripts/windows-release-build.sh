# shellcheck shell=bash
# Sourced by the scripts that build a Windows program in release and run it under Wine:
#   configure_windows_release_build
#       picks 32-bit programs where the host can start them, else 64-bit ones under wine64;
#       sets build (BUILD overrides the folder), toolchain and loader, and configures the folder.
configure_windows_release_build() {
  if wine --version >/dev/null 2>&1; then
    build=${BUILD:-build-win}
    toolchain=i686
    loader=wine
  else
    build=${BUILD:-build-win64-release}
    toolchain=x86_64
    loader=wine64
  fi
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORVANE_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-mingw-$toolchain.cmake" ${CMAKE_FLAGS:-} >/dev/null
}
