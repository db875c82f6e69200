// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "course/video_addresses.h"

// The qualities a lesson's video comes in, by the names files, plans and options give them.
namespace torvane::download {

using course::Quality;

// The order qualities are tried in when none are chosen: 超清, 高清, 标清, mp4 first.
inline constexpr Quality kDefaultQualities[] = {Quality::kMp4Shd, Quality::kMp4Sd, Quality::kMp4Hd,
                                                Quality::kFlvShd, Quality::kFlvSd, Quality::kFlvHd};

// The file extension of a quality's container ("flv" or "mp4"), and its name ("mp4-shd").
std::string_view quality_extension(Quality quality);
std::string_view quality_name(Quality quality);

// A comma-separated list of quality names, in the order given ("mp4-sd,flv-hd"); nothing when
// any entry is not a quality's name.
std::optional<std::vector<Quality>> parse_quality_list(std::string_view list);

}  // namespace torvane::download
