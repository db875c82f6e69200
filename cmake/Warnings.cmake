# SPDX-License-Identifier: MIT
# One interface target carries the warning flags, sanitizers and shared defines; every
# target of the project links it.
add_library(torvane_options INTERFACE)
target_compile_options(torvane_options INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor
                                                 -Wpedantic)
# GCC 12 reports a false -Wrestrict inside std::string's operator+ when optimising hard.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(torvane_options INTERFACE -Wno-restrict)
endif()
if(TORVANE_WERROR)
  target_compile_options(torvane_options INTERFACE -Werror)
endif()
if(TORVANE_SANITIZE)
  target_compile_options(torvane_options INTERFACE -fsanitize=${TORVANE_SANITIZE}
                                                   -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(torvane_options INTERFACE -fsanitize=${TORVANE_SANITIZE})
endif()
