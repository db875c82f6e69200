// SPDX-License-Identifier: MIT
#include "cli/cli_options.h"

#include <array>
#include <utility>

#include "text/codepage.h"

namespace torvane::cli {

namespace {

constexpr std::array<std::pair<std::string_view, Format>, 3> kFormats{{
    {"tsv", Format::kTsv},
    {"jsonl", Format::kJsonl},
    {"aria2", Format::kAria2},
}};

constexpr std::array<std::pair<std::string_view, Quality>, 6> kQualities{{
    {"flv-hd", Quality::kFlvHd},
    {"flv-sd", Quality::kFlvSd},
    {"flv-shd", Quality::kFlvShd},
    {"mp4-hd", Quality::kMp4Hd},
    {"mp4-sd", Quality::kMp4Sd},
    {"mp4-shd", Quality::kMp4Shd},
}};

template <typename T, std::size_t N>
std::optional<T> lookup(const std::array<std::pair<std::string_view, T>, N>& table,
                        std::string_view name) {
  for (const auto& [key, value] : table) {
    if (key == name) return value;
  }
  return std::nullopt;
}

ParsedOptions usage_error(std::string message) { return ParsedOptions{std::nullopt, message}; }

bool is_port(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

// HOST or HOST:PORT, where HOST is a name or IPv4 address of ASCII letters, digits, '.', '-'
// and '_', or an IPv6 address in brackets. Anything else would only make every lesson request
// fail later, leaving a table of empty addresses.
bool is_host_and_port(std::string_view text) {
  std::string_view host = text;
  std::string_view port;
  bool has_port = false;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    host = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
      has_port = true;
    }
    if (host.empty() || host.find_first_not_of("0123456789abcdefABCDEF:.") != host.npos) {
      return false;
    }
  } else {
    if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
      has_port = true;
    }
    constexpr std::string_view kNameCharacters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_";
    if (host.empty() || host.find_first_not_of(kNameCharacters) != host.npos) return false;
  }
  return !has_port || is_port(port);
}

}  // namespace

ParsedOptions parse_options(const std::vector<std::string>& args,
                            const course::BuildSettings& defaults) {
  Options options;
  options.settings = defaults;
  std::vector<std::string> positional;
  bool options_ended = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (arg == "--version" || arg == "-V") {
      options.version = true;
      continue;
    }
    // "--name value" or "--name=value".
    std::string name = arg;
    std::optional<std::string> value;
    if (const std::size_t equals = arg.find('='); equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    const bool takes_value = name == "--announcement-url" || name == "--platform-host" ||
                             name == "--format" || name == "--quality";
    if (!takes_value) return usage_error("unknown option '" + name + "'");
    if (!value) {
      if (i + 1 >= args.size()) return usage_error("option '" + name + "' needs a value");
      value = args[++i];
    }
    if (name == "--announcement-url") {
      // The terminal speaks UTF-8; the core's text is GBK.
      options.settings.announcement_url = text::utf8_to_gbk(*value);
    } else if (name == "--platform-host") {
      if (!is_host_and_port(*value)) {
        return usage_error("--platform-host takes HOST or HOST:PORT, not '" + *value + "'");
      }
      options.settings.platform_host = *value;
    } else if (name == "--format") {
      const std::optional<Format> format = lookup(kFormats, *value);
      if (!format) return usage_error("unknown format '" + *value + "' (tsv, jsonl or aria2)");
      options.format = *format;
    } else {
      const std::optional<Quality> quality = lookup(kQualities, *value);
      if (!quality) {
        return usage_error("unknown quality '" + *value +
                           "' (flv-hd, flv-sd, flv-shd, mp4-hd, mp4-sd or mp4-shd)");
      }
      options.quality = *quality;
    }
  }

  if (options.help || options.version) return ParsedOptions{options, {}};
  if (positional.empty()) return usage_error("missing PAGE_ADDRESS");
  if (positional.size() > 1) return usage_error("more than one PAGE_ADDRESS given");
  options.page_address = positional.front();
  return ParsedOptions{options, {}};
}

int quality_column(Quality quality) { return 3 + static_cast<int>(quality); }

std::string_view quality_extension(Quality quality) {
  return static_cast<int>(quality) < 3 ? "flv" : "mp4";
}

std::string_view quality_name(Quality quality) {
  for (const auto& [name, value] : kQualities) {
    if (value == quality) return name;
  }
  return {};
}

std::string_view help_text() {
  return R"help(Usage: torvane-cli [OPTIONS] PAGE_ADDRESS

Lists the lessons of a course with the addresses of their video files. The course ID is the
first run of six or more digits in PAGE_ADDRESS that starts with 1 to 9; an address without
one is refused before anything is asked of the network.

Then the announcement page is read, as the window does at start: when it announces another
version, or says the tool may not be used, the message goes to stderr and the program ends
(exit code 3 or 4).

Options:
  --announcement-url URL   address of the announcement page (default: the build's)
  --platform-host HOST[:PORT]
                           web host of the course platform for the lesson requests
                           (default: the build's)
  --format tsv|jsonl|aria2 output format (default: tsv)
  --quality Q              address used by --format aria2: flv-hd, flv-sd, flv-shd, mp4-hd,
                           mp4-sd or mp4-shd (default: mp4-shd)
  -h, --help               show this text and exit
  -V, --version            show the program's name and version and exit

Formats (UTF-8 on stdout, one record per lesson):
  tsv    a header row with the nine column titles, then one row per lesson: number, name,
         lesson ID and the six addresses (flv-hd, flv-sd, flv-shd, mp4-hd, mp4-sd,
         mp4-shd); tabs and line breaks inside a value become spaces, other control
         characters '?'.
  jsonl  one JSON object per line with the keys number (integer), name, id, flv_hd, flv_sd,
         flv_shd, mp4_hd, mp4_sd and mp4_shd (strings, empty where absent).
  aria2  an aria2 input file for the chosen quality: each address on its own line, followed
         by an indented out= line naming the file by its zero-padded lesson number and name.
         In file names the characters <>:"/\|?* and control characters become '_', trailing
         dots and spaces are dropped, Windows device names (CON, NUL, COM1, ...) get a '_'
         in front, names are cut to 255 bytes keeping the extension, and a name already
         used gets " (2)", " (3)", ... Lessons without an address of that quality are left
         out; a lesson whose address is not an absolute http, https or ftp address is left
         out with a warning on stderr.

Progress ("lesson 3/12") goes to stderr when stderr is a terminal. When lesson requests fail,
stderr says how many and why.

Exit codes:
  0  lessons printed
  2  usage error, or no course ID in PAGE_ADDRESS
  3  the announcement page announces another version (message and download address on
     stderr)
  4  the announcement page says the tool may not be used
  5  no lessons (stderr says why: the unreadable announcement page, the failed outline
     request's status, or that the answer held none)
  6  lessons printed, but every lesson request failed, so no lesson has an address (stderr
     says why; check --platform-host)
  7  the output could not be written (stderr says why; nothing is said when the reader of a
     pipe has gone)
)help";
}

}  // namespace torvane::cli
