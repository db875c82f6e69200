# SPDX-License-Identifier: MIT
# 32-bit x86 Linux, so that sizes and file offsets are exercised where `long` and pointers are
# 32 bits wide. Debian's i686 cross compiler builds against the i386 packages of the multiarch
# system (/usr/lib/i386-linux-gnu), and the programs run through the user-mode emulator, called
# by path: the kernel need not start 32-bit programs itself, and no binfmt handler is involved.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

# Libraries, headers and package files of the i386 architecture only; programs of the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# scripts/setup unpacks the emulator into the source tree's .tools/ folder.
set(TORVANE_QEMU_I386 ${CMAKE_CURRENT_LIST_DIR}/../.tools/qemu-i386-static
    CACHE FILEPATH "The i386 user-mode emulator")
set(CMAKE_CROSSCOMPILING_EMULATOR ${TORVANE_QEMU_I386} -L /)
