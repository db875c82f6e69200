// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The few file calls a transfer makes, over the system's own: 64-bit sizes and offsets, and on
// Windows wide-character calls on full paths, so long paths work. Paths are UTF-8 with '/' or
// the system's separator; errors come back as the system's reason, in UTF-8.
namespace torvane::download {

// How a file call ended: empty `error` when it succeeded.
struct [[nodiscard]] FileStatus {
  std::string error;
  bool ok() const { return error.empty(); }
};

// The size of the regular file at `path`; nothing when there is none (or it is a folder).
std::optional<std::uint64_t> regular_file_size(const std::string& path);
// True when anything, a file or a folder, is at `path`.
bool path_exists(const std::string& path);
// Creates the folders above `path` that do not exist yet.
FileStatus create_parent_folders(const std::string& path);
// Gives `from` the name `to`; `to` must not exist.
FileStatus rename_file(const std::string& from, const std::string& to);
FileStatus remove_file(const std::string& path);
// Up to `length` bytes of the file at `path` from `offset` on (fewer at its end); nothing when
// it cannot be opened or read.
std::optional<std::string> read_file_part(const std::string& path, std::uint64_t offset,
                                          std::size_t length);

// A file open for writing from a given size on, closed when it goes.
class PartFile {
 public:
  PartFile() = default;
  ~PartFile();
  PartFile(PartFile&& other) noexcept;
  PartFile& operator=(PartFile&& other) noexcept;
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  // Opens `path`, creating it when missing, makes its size `size` (cutting it or extending it
  // with a hole) and places the next write at its end.
  FileStatus open(const std::string& path, std::uint64_t size);
  // Writes all of `bytes` at the end.
  FileStatus write(std::span<const std::uint8_t> bytes);
  // Closes the file, reporting what the system says on closing.
  FileStatus close();
  bool is_open() const;

 private:
  // A file descriptor, or a Windows handle's bits; -1 when closed.
  std::intptr_t handle_ = -1;
};

}  // namespace torvane::download
