// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "download/file_suffixes.h"

// File names made from text the network sent (lesson names), so that the file can be created
// under Windows and POSIX alike and no two files of one run share a name.
namespace torvane::download {

// Most file systems allow 255 bytes (ext4) or 255 UTF-16 units (NTFS) per path component; 255
// bytes of UTF-8 fit both.
inline constexpr std::size_t kMaxFileNameBytes = 255;
// The most a name made here takes, so that its download's files fit as well ("<name>.part.meta").
inline constexpr std::size_t kMaxSavedNameBytes = kMaxFileNameBytes - kLongestPartSuffixBytes;

// One path component from UTF-8 text:
// - <>:"/\|?*, control characters and bidirectional controls become '_';
// - trailing dots and spaces are dropped, as Windows would drop them itself;
// - a name longer than `max_bytes` is cut at a character boundary, keeping its extension;
// - a reserved device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$, in any case,
//   with or without an extension) gets a '_' in front;
// - what is left empty ("", ".", "..", " ") becomes "_".
std::string safe_file_name(std::string_view utf8, std::size_t max_bytes = kMaxSavedNameBytes);

// `name`, or, when its stem (the part before the extension) is empty or only dots and spaces
// (".mp4", "...mp4", ""), `fallback` with the extension: such a name would be hidden or lost.
std::string with_visible_stem(std::string_view name, std::string_view fallback);

// True for a name Windows takes for a device whatever its extension ("nul.txt", "COM1").
bool is_reserved_device_name(std::string_view name);

// Hands out names that differ from every name handed out before, ignoring letter case as
// Windows does (see `case_folded`). A name already taken gets " (2)", " (3)", ... before its
// extension, its stem cut to keep it within `max_bytes`.
class UniqueFileNames {
 public:
  // Whether a name may be handed out besides not having been handed out before.
  using IsFree = std::function<bool(const std::string& name)>;

  explicit UniqueFileNames(std::size_t max_bytes = kMaxSavedNameBytes) : max_bytes_(max_bytes) {}

  // The first of `name`, "<stem> (2)<ext>", "<stem> (3)<ext>", ... that was not handed out and
  // that `is_free` allows (an empty one allows any). `name` is a safe name (see
  // `safe_file_name`); the result is one too. Nothing once `is_free` has refused
  // `kMaxRefusedNames` of them.
  std::optional<std::string> claim(std::string_view name, const IsFree& is_free = {});

  static constexpr int kMaxRefusedNames = 10000;

 private:
  std::size_t max_bytes_;
  std::unordered_set<std::string> taken_;  // every name handed out, case folded
  // For a name (case folded): every numbered one of it below this number is handed out.
  std::unordered_map<std::string, int> first_untaken_number_;
};

}  // namespace torvane::download
