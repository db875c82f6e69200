// SPDX-License-Identifier: MIT
// The translation unit that carries the test programs' precompiled headers, which the build
// names (tests/CMakeLists.txt); it has no code of its own.
