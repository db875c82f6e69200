// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/descriptor_output.h"

namespace torvane::cli {

// The file --output names, changed only by a run that completes: the text goes to a new file
// beside it, which takes its name on `commit`; until then, and after a run that fails or is
// cut short, the file holds what it held. Where the system allows, the new file has no name
// until then, so an interrupted run leaves nothing behind. A device or a pipe (/dev/null, NUL)
// is written in place, as there is no file to keep.
class OutputFile {
 public:
  // The file named in UTF-8; nothing, with the reason in `error`, when it cannot be written.
  static std::unique_ptr<OutputFile> open(std::string_view utf8_name, std::string& error);
  // Removes the new file unless it was committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::ostream& stream() { return stream_; }

  // Writes out what is buffered and puts the new file in place; false, with the reason in
  // `error`, when that fails.
  bool commit(std::string& error);

 private:
  enum class Kind { in_place, named, unnamed };

  OutputFile(int descriptor, Kind kind, std::filesystem::path target,
             std::optional<std::filesystem::path> temporary);
  // Closes the descriptor; errno of the first failure so far, 0 when there was none.
  int close();

  int descriptor_;
  Kind kind_;
  std::filesystem::path target_;
  std::optional<std::filesystem::path> temporary_;  // the new file, once it has a name
  DescriptorOutput buffer_;
  std::ostream stream_;
};

}  // namespace torvane::cli
