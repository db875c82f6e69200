// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string_view>

#include "course/video_addresses.h"

namespace torvane::course {

// Everything the system calls a quality, one row per quality in the result list's address
// order. The answer's Hd field belongs under 标清 and its Sd field under 高清.
struct QualityNames {
  Quality quality;
  std::string_view name;          // "flv-hd": options, plans and their messages
  std::string_view key;           // "flv_hd": JSON output and hand-off keys
  std::string_view answer_field;  // "flvHdUrl": the lesson answer's field
  std::string_view extension;     // the container: "flv" or "mp4"
  const char* label_utf8;         // "flv标清": the download page's choice and rows
  const char* copy_item_utf8;     // "flv标清地址": the list menu's copy item
  const char* column_utf8;        // "flv标清下载": the list column's title and export item
};

inline constexpr std::array<QualityNames, 6> kQualityTable{{
    {Quality::kFlvHd, "flv-hd", "flv_hd", "flvHdUrl", "flv", "flv标清", "flv标清地址",
     "flv标清下载"},
    {Quality::kFlvSd, "flv-sd", "flv_sd", "flvSdUrl", "flv", "flv高清", "flv高清地址",
     "flv高清下载"},
    {Quality::kFlvShd, "flv-shd", "flv_shd", "flvShdUrl", "flv", "flv超清", "flv超清地址",
     "flv超清下载"},
    {Quality::kMp4Hd, "mp4-hd", "mp4_hd", "mp4HdUrl", "mp4", "mp4标清", "mp4标清地址",
     "mp4标清下载"},
    {Quality::kMp4Sd, "mp4-sd", "mp4_sd", "mp4SdUrl", "mp4", "mp4高清", "mp4高清地址",
     "mp4高清下载"},
    {Quality::kMp4Shd, "mp4-shd", "mp4_shd", "mp4ShdUrl", "mp4", "mp4超清", "mp4超清地址",
     "mp4超清下载"},
}};

// The row of `quality`; its place in the table is its place among the address columns.
constexpr std::size_t quality_index(Quality quality) {
  for (std::size_t index = 0; index < kQualityTable.size(); ++index) {
    if (kQualityTable[index].quality == quality) return index;
  }
  return 0;
}
constexpr const QualityNames& quality_names(Quality quality) {
  return kQualityTable[quality_index(quality)];
}

}  // namespace torvane::course
