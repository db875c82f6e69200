// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "course/build_settings.h"
#include "course/video_addresses.h"
#include "download/name_template.h"
#include "download/quality.h"
#include "text/text_types.h"

namespace torvane::cli {

enum class Format { kTsv, kJsonl, kAria2, kEf2, kM3u, kJson };

// How a download run shows its progress: redrawn lines on a terminal, one line per file
// started or ended, or one JSON object per event.
enum class ProgressStyle { kAuto, kTerminal, kPlain, kJson };

using course::Quality;

struct Options {
  course::BuildSettings settings;
  Format format = Format::kTsv;
  // Tried in order for each lesson; the first it has an address of is handed off.
  std::vector<Quality> qualities{std::begin(download::kDefaultQualities),
                                 std::end(download::kDefaultQualities)};
  std::vector<std::string> page_addresses;  // as given, UTF-8
  std::string batch_file;                   // -a: more addresses, "-" for standard input
  std::string cookies_file;                 // "-" for standard input
  // --cookies-from-browser firefox[:PROFILE]: the profile's name or folder, empty for the
  // default profile; nothing when the browser's cookies are not read.
  std::optional<std::string> firefox_profile;
  std::optional<download::NameTemplate> name_template;  // -o; nothing: the default
  std::string output_file;                              // empty: standard output
  std::string output_dir;  // aria2's dir=, and where --download saves; empty: the working folder
  int retries = 3;
  double sleep_requests = 0;         // seconds before every lesson request
  int timeout_seconds = 0;           // 0: the request engine's 30 s
  std::optional<std::string> proxy;  // --proxy; nothing: the environment's
  int jobs = 1;
  text::Text outline_url;  // GBK; empty: the announcement's
  // --download: the files are fetched instead of listed.
  bool download = false;
  int download_jobs = 2;         // files at once
  std::string download_archive;  // empty: none
  std::uint64_t limit_rate = 0;  // bytes per second for the whole run; 0: no limit
  ProgressStyle progress = ProgressStyle::kAuto;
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

std::string help_text();

// A rate in bytes per second: digits with an optional K, M or G (KiB, MiB, GiB; either case).
// Nothing for anything else, 0 and a rate past 2^63 included.
std::optional<std::uint64_t> parse_byte_rate(std::string_view text);

// True for HOST or HOST:PORT: a host name, IPv4 address or bracketed IPv6 address.
bool is_host_and_port(std::string_view text);

}  // namespace torvane::cli
