// SPDX-License-Identifier: MIT
#include "course/video_addresses.h"

#include <string>

#include "course/quality_table.h"
#include "text/text_between.h"
#include "text/unescape_unicode.h"

namespace torvane::course {

namespace {

Text cut_address(std::string_view answer, std::string_view start_marker) {
  // The piece is the inside of a JavaScript string: "\/" and "\uXXXX" must become characters
  // or the address is unusable. A piece without escapes comes back unchanged.
  return text::decode_js_string_escapes(text::text_between(answer, start_marker, "\""));
}

}  // namespace

VideoAddresses read_video_addresses(std::string_view answer) {
  VideoAddresses found;
  for (const QualityNames& quality : kQualityTable) {
    found.address(quality.quality) = cut_address(answer, std::string(quality.answer_field) + "=\"");
  }
  return found;
}

}  // namespace torvane::course
