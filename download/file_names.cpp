// SPDX-License-Identifier: MIT
#include "download/file_names.h"

#include <algorithm>
#include <array>

#include "download/case_fold.h"

namespace torvane::download {

namespace {

// Only a short run of ASCII letters and digits after the last dot counts as an extension, so a
// name such as "第1.5节 ..." is not mistaken for one with a long extension.
constexpr std::size_t kMaxExtensionCharacters = 15;

struct NameParts {
  std::string_view stem;
  std::string_view extension;  // with its dot, or empty
};

bool is_ascii_alphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A name that starts with its only dot (".mp4") has no extension, unless `empty_stem` allows
// one before it.
NameParts split_extension(std::string_view name, bool empty_stem = false) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || (dot == 0 && !empty_stem)) return {name, {}};
  const std::string_view extension = name.substr(dot + 1);
  if (extension.empty() || extension.size() > kMaxExtensionCharacters ||
      !std::all_of(extension.begin(), extension.end(), is_ascii_alphanumeric)) {
    return {name, {}};
  }
  return {name.substr(0, dot), name.substr(dot)};
}

// The longest start of UTF-8 text within `max_bytes` that does not split a character.
std::string_view cut_utf8(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Cuts the stem, never the extension, unless the extension alone is too long.
std::string fit_name(std::string_view name, std::size_t max_bytes) {
  if (name.size() <= max_bytes) return std::string(name);
  const NameParts parts = split_extension(name);
  if (parts.extension.size() >= max_bytes) return std::string(cut_utf8(name, max_bytes));
  std::string fitted(cut_utf8(parts.stem, max_bytes - parts.extension.size()));
  fitted += parts.extension;
  return fitted;
}

void drop_trailing_dots_and_spaces(std::string& name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
}

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The length of the UTF-8 control character `text` starts with, 0 when it starts with none: the
// C1 controls (U+0080 to U+009F), which act on terminals, and the bidirectional controls
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), which show a name in another
// order than it is written ("\u202Ecod.exe" shows as "exe.doc").
std::size_t control_character_length(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (text.size() >= 2 && byte(0) == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F) return 2;
  if (text.size() >= 2 && byte(0) == 0xD8 && byte(1) == 0x9C) return 2;
  if (text.size() < 3 || byte(0) != 0xE2) return 0;
  if (byte(1) == 0x80 && (byte(2) == 0x8E || byte(2) == 0x8F)) return 3;
  if (byte(1) == 0x80 && byte(2) >= 0xAA && byte(2) <= 0xAE) return 3;
  if (byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9) return 3;
  return 0;
}

bool is_visible_stem(std::string_view stem) {
  return stem.find_first_not_of(". ") != std::string_view::npos;
}

}  // namespace

bool is_reserved_device_name(std::string_view name) {
  // Windows looks at the part before the first dot, trailing spaces removed.
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  std::string upper(stem);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return ascii_upper(c); });

  constexpr std::array<std::string_view, 6> kDevices{"CON", "PRN",    "AUX",
                                                     "NUL", "CONIN$", "CONOUT$"};
  if (std::find(kDevices.begin(), kDevices.end(), upper) != kDevices.end()) return true;
  if (upper.size() < 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0)) {
    return false;
  }
  const std::string_view number = std::string_view(upper).substr(3);
  // A digit, or the superscripts ¹ ² ³, which Windows also takes for port numbers.
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
         number == "\xC2\xB2" || number == "\xC2\xB3";
}

std::string safe_file_name(std::string_view utf8, std::size_t max_bytes) {
  std::string name;
  name.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    const auto byte = static_cast<unsigned char>(c);
    if (const std::size_t length = control_character_length(utf8.substr(i)); length > 0) {
      name += '_';
      i += length - 1;
    } else if (byte < 0x20 || byte == 0x7F ||
               std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
      name += '_';
    } else {
      name += c;
    }
  }
  name = fit_name(name, max_bytes);
  drop_trailing_dots_and_spaces(name);
  if (is_reserved_device_name(name)) {
    name = fit_name("_" + name, max_bytes);
    drop_trailing_dots_and_spaces(name);
  }
  if (name.empty()) name = "_";
  return name;
}

std::string with_visible_stem(std::string_view name, std::string_view fallback) {
  const NameParts parts = split_extension(name, true);
  if (is_visible_stem(parts.stem)) return std::string(name);
  return std::string(fallback) + std::string(parts.extension);
}

std::optional<std::string> UniqueFileNames::claim(std::string_view name, const IsFree& is_free) {
  int refused = 0;
  // Takes `candidate` when it may be handed out.
  const auto take = [&](const std::string& candidate, const std::string& folded) {
    if (taken_.contains(folded)) return false;
    if (is_free && !is_free(candidate)) {
      ++refused;
      return false;
    }
    taken_.insert(folded);
    return true;
  };
  std::string first(name);
  const std::string folded_name = case_folded(name);
  if (take(first, folded_name)) return first;

  // References into the map outlive the rehashing that new names may cause; iterators do not.
  int& first_untaken = first_untaken_number_.try_emplace(folded_name, 2).first->second;
  const NameParts parts = split_extension(name);
  for (int number = first_untaken; refused < kMaxRefusedNames; ++number) {
    const std::string suffix = " (" + std::to_string(number) + ")";
    const std::size_t reserved = suffix.size() + parts.extension.size();
    std::string candidate(cut_utf8(parts.stem, max_bytes_ > reserved ? max_bytes_ - reserved : 0));
    candidate += suffix;
    candidate += parts.extension;
    const std::string folded = case_folded(candidate);
    const bool taken = take(candidate, folded);
    if (number == first_untaken && taken_.contains(folded)) ++first_untaken;
    if (taken) return candidate;
  }
  return std::nullopt;
}

}  // namespace torvane::download
