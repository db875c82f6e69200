// SPDX-License-Identifier: MIT
// Where Firefox keeps its profiles on Linux: its own folder, or the snap's or flatpak's.
#include <cstdlib>

#include "http/firefox_profiles.h"

#ifdef _WIN32
#error "Windows keeps the profiles under %APPDATA%: build firefox_folders_win32.cpp instead"
#endif

namespace torvane::http {

std::vector<std::filesystem::path> firefox_root_folders() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return {};
  const std::filesystem::path base(home);
  return {base / ".mozilla/firefox", base / "snap/firefox/common/.mozilla/firefox",
          base / ".var/app/org.mozilla.firefox/.mozilla/firefox"};
}

}  // namespace torvane::http
