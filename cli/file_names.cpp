// SPDX-License-Identifier: MIT
#include "cli/file_names.h"

#include <algorithm>
#include <array>

namespace torvane::cli {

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

NameParts split_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, {}};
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
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return ascii_lower(c); });
  return lower;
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
  std::string name(utf8);
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F ||
        std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
      c = '_';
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

std::string UniqueFileNames::claim(std::string_view name) {
  const auto [first, inserted] = taken_.try_emplace(ascii_lower(name), 2);
  if (inserted) return std::string(name);
  // References into the map outlive the rehashing that new names may cause; iterators do not.
  int& next = first->second;
  const NameParts parts = split_extension(name);
  for (;; ++next) {
    const std::string suffix = " (" + std::to_string(next) + ")";
    const std::size_t reserved = suffix.size() + parts.extension.size();
    std::string candidate(cut_utf8(parts.stem, max_bytes_ > reserved ? max_bytes_ - reserved : 0));
    candidate += suffix;
    candidate += parts.extension;
    if (taken_.try_emplace(ascii_lower(candidate), 2).second) {
      ++next;
      return candidate;
    }
  }
}

}  // namespace torvane::cli
