// SPDX-License-Identifier: MIT
#include "download/quality.h"

#include <algorithm>
#include <array>
#include <utility>

namespace torvane::download {
namespace {

constexpr std::array<std::pair<std::string_view, Quality>, 6> kQualities{{
    {"flv-hd", Quality::kFlvHd},
    {"flv-sd", Quality::kFlvSd},
    {"flv-shd", Quality::kFlvShd},
    {"mp4-hd", Quality::kMp4Hd},
    {"mp4-sd", Quality::kMp4Sd},
    {"mp4-shd", Quality::kMp4Shd},
}};

}  // namespace

std::string_view quality_extension(Quality quality) {
  return static_cast<int>(quality) < 3 ? "flv" : "mp4";
}

std::string_view quality_name(Quality quality) {
  for (const auto& [name, value] : kQualities) {
    if (value == quality) return name;
  }
  return {};
}

std::optional<std::vector<Quality>> parse_quality_list(std::string_view list) {
  std::vector<Quality> qualities;
  for (;;) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    const auto entry = std::find_if(kQualities.begin(), kQualities.end(),
                                    [name](const auto& pair) { return pair.first == name; });
    if (entry == kQualities.end()) return std::nullopt;
    qualities.push_back(entry->second);
    if (comma == std::string_view::npos) return qualities;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace torvane::download
