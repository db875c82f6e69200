// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "course/build_settings.h"

namespace torvane::cli {

enum class Format { kTsv, kJsonl, kAria2 };

// The six address columns, in the order of the result list (columns 3 to 8).
enum class Quality { kFlvHd, kFlvSd, kFlvShd, kMp4Hd, kMp4Sd, kMp4Shd };

struct Options {
  course::BuildSettings settings;
  Format format = Format::kTsv;
  Quality quality = Quality::kMp4Shd;
  std::string page_address;  // as given, UTF-8
  bool help = false;
  bool version = false;
};

struct ParsedOptions {
  std::optional<Options> options;  // nothing on a usage error
  std::string error;               // what was wrong, for stderr
};

// Reads the arguments after the program name; `defaults` fill the addresses not given.
ParsedOptions parse_options(const std::vector<std::string>& args,
                            const course::BuildSettings& defaults);

std::string_view help_text();

// Result list column of a quality (3 to 8), the file extension of its container, and its name
// as --quality takes it.
int quality_column(Quality quality);
std::string_view quality_extension(Quality quality);
std::string_view quality_name(Quality quality);

}  // namespace torvane::cli
