// SPDX-License-Identifier: MIT
#include "http/private_folder.h"

#include <array>
#include <fstream>
#include <random>
#include <system_error>

#include "http/path_text.h"

namespace torvane::http {

// The error_code overload reports failure through `code` instead of throwing, so every failure
// here comes back as `error` text.
std::unique_ptr<PrivateFolder> PrivateFolder::make(std::string& error) {
  std::error_code code;
  const std::filesystem::path base = std::filesystem::temp_directory_path(code);
  if (code) {
    error = "no temporary folder: " + code.message();
    return nullptr;
  }
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::filesystem::path path = base / ("torvane-" + std::to_string(random()));
    // A folder of that name made by someone else is never taken over.
    if (!std::filesystem::create_directory(path, code)) {
      if (code) break;
      continue;
    }
    // Replacing the permissions with owner_all leaves group and others no access at all.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, code);
    return std::unique_ptr<PrivateFolder>(new PrivateFolder(path));
  }
  // After sixteen name clashes `code` is clear, so the message then carries no reason.
  error = "cannot make a folder in " + path_text(base) + (code ? ": " + code.message() : "");
  return nullptr;
}

PrivateFolder::~PrivateFolder() {
  std::error_code ignored;
  // The error_code form keeps the destructor from throwing; a folder that cannot be removed is
  // left behind.
  std::filesystem::remove_all(path_, ignored);
}

bool copy_file_contents(const std::filesystem::path& from, const std::filesystem::path& to,
                        std::string& error) {
  // The streams open files sharing them for reading and writing, as the writer's program
  // opened them.
  std::ifstream in(from, std::ios::binary);
  if (!in) {
    error = "cannot read " + path_text(from);
    return false;
  }
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot write " + path_text(to);
    return false;
  }
  std::array<char, 64 * 1024> buffer{};
  // The last read usually stops short and sets failbit, but gcount still holds the bytes it got,
  // so they are written before the loop ends.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.write(buffer.data(), in.gcount());
  }
  // End of file alone is expected; only badbit marks a failed read, and flush reports whether the
  // writes reached the file.
  if (in.bad() || !out.flush()) {
    error = "cannot copy " + path_text(from);
    return false;
  }
  return true;
}

}  // namespace torvane::http
