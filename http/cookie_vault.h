// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/cookie_store.h"

namespace torvane::http {

// The outcome of a change to the store. Messages are UTF-8 and never hold a cookie.
struct VaultResult {
  std::string error;  // empty when done

  bool ok() const { return error.empty(); }
};

struct VaultLoad {
  std::vector<StoredCookie> cookies;  // none and no error: signed out
  std::string error;  // the store could not be read, decrypted or parsed; never holds a cookie

  bool ok() const { return error.empty(); }
};

// The sign-in kept between runs: the cookies of one account in a folder of the user's own,
// readable by that user alone. On Linux the folder holds cookies.txt with mode 0600 (a new folder
// is made with 0700); on Windows cookies.dat, the same text encrypted for the current user with
// the system's data protection. A save writes a temporary file in the folder, flushes it to the
// disk and renames it over the store, so a crash leaves the old sign-in or the new one whole.
class CookieVault {
 public:
  explicit CookieVault(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // $XDG_CONFIG_HOME/Torvane or ~/.config/Torvane on Linux, %APPDATA%\Torvane on Windows;
  // nothing when the system names no such folder.
  [[nodiscard]] static std::optional<std::filesystem::path> default_folder();

  const std::filesystem::path& folder() const { return folder_; }
  // The store's file in the folder.
  std::filesystem::path file() const;

  // Replaces what is stored by `cookies`, making the folder (and its parents) when missing.
  [[nodiscard]] VaultResult save(const std::vector<StoredCookie>& cookies) const;
  // The stored cookies; none, without an error, when nothing is stored.
  [[nodiscard]] VaultLoad load() const;
  // Forgets the sign-in, with any temporary file a crashed save left (named after the store's
  // file, ".tmp-" and a suffix); done also when nothing was stored.
  [[nodiscard]] VaultResult erase() const;

 private:
  // The prefix of the temporary files a save writes beside the store.
  std::filesystem::path temporary_prefix() const;
  // What the backends share: the store's text and the cookies read back from it.
  [[nodiscard]] static std::optional<std::string> store_text(
      const std::vector<StoredCookie>& cookies, std::string& error);
  [[nodiscard]] VaultLoad read_store_text(std::string_view content) const;
  std::string file_name_for_messages() const;

  std::filesystem::path folder_;
};

}  // namespace torvane::http
