// SPDX-License-Identifier: MIT
// What a part file does the same way on every system: its handle's ownership. Opening, writing
// and closing are the system's own, in part_file_posix.cpp and part_file_win32.cpp.
#include "download/part_file.h"

#include <utility>

namespace torvane::download {

PartFile::~PartFile() { (void)close(); }

PartFile::PartFile(PartFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

PartFile& PartFile::operator=(PartFile&& other) noexcept {
  if (this != &other) {
    (void)close();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

bool PartFile::is_open() const { return handle_ != -1; }

}  // namespace torvane::download
