// SPDX-License-Identifier: MIT
// Qt is not built with ThreadSanitizer. Its own threads (the thread pool that loads fonts, the
// event queue) synchronise through futex-based locks the sanitizer cannot see, so the memory
// functions Qt calls would be reported as racing. Only calls made from inside Qt's libraries
// are exempt; our code, including what Qt's event loop calls back into, stays checked.
extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so.6\n"
         "called_from_lib:libQt6Gui.so.6\n"
         "called_from_lib:libQt6Widgets.so.6\n";
}

// The exit test starts the program as a child process; QProcess forks from a process that
// already runs threads, and the child only calls exec.
extern "C" const char* __tsan_default_options();

extern "C" const char* __tsan_default_options() { return "die_after_fork=0"; }
