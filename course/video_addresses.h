// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>
#include <utility>

#include "text/text_types.h"

namespace torvane::course {

using text::Text;

// The six qualities a lesson's video may come in: two containers, three definitions each.
enum class Quality { kFlvHd, kFlvSd, kFlvShd, kMp4Hd, kMp4Sd, kMp4Shd };

// Every quality, in the order the result list shows their addresses (see quality_table.h for
// their names).
inline constexpr Quality kAllQualities[] = {Quality::kFlvHd, Quality::kFlvSd, Quality::kFlvShd,
                                            Quality::kMp4Hd, Quality::kMp4Sd, Quality::kMp4Shd};

// The six video addresses of one lesson; a missing one is empty. The Hd value belongs under the
// standard-definition column and the Sd value under the high-definition one.
struct VideoAddresses {
  Text flv_hd;
  Text flv_sd;
  Text flv_shd;
  Text mp4_hd;
  Text mp4_sd;
  Text mp4_shd;

  const Text& address(Quality quality) const {
    switch (quality) {
      case Quality::kFlvHd:
        return flv_hd;
      case Quality::kFlvSd:
        return flv_sd;
      case Quality::kFlvShd:
        return flv_shd;
      case Quality::kMp4Hd:
        return mp4_hd;
      case Quality::kMp4Sd:
        return mp4_sd;
      case Quality::kMp4Shd:
        break;
    }
    return mp4_shd;
  }
  Text& address(Quality quality) {
    return const_cast<Text&>(std::as_const(*this).address(quality));
  }
  // Whether the lesson's answer gave any address at all.
  bool any() const {
    return !flv_hd.empty() || !flv_sd.empty() || !flv_shd.empty() || !mp4_hd.empty() ||
           !mp4_sd.empty() || !mp4_shd.empty();
  }
};

// Reads the six addresses out of a lesson answer. Each is cut from after its field's `name="`
// up to the next double quote, then its JavaScript string escapes are decoded.
VideoAddresses read_video_addresses(std::string_view answer);

}  // namespace torvane::course
