// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace torvane::http {

// A new folder under the system's temporary folder that only this user may enter, removed
// with everything in it when the object goes.
class PrivateFolder {
 public:
  // Null, with `error` set, when none can be made.
  [[nodiscard]] static std::unique_ptr<PrivateFolder> make(std::string& error);
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  ~PrivateFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit PrivateFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// Copies `from` to the new file `to` by reading it, which works while another program has it
// open for writing; false, with `error` set, when it cannot be read or written.
[[nodiscard]] bool copy_file_contents(const std::filesystem::path& from,
                                      const std::filesystem::path& to, std::string& error);

}  // namespace torvane::http
