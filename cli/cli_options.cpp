// SPDX-License-Identifier: MIT
#include "cli/cli_options.h"

#include <array>
#include <utility>

#include <CLI/CLI.hpp>

#include "course/fetch_options.h"
#include "text/codepage.h"
#include "text/gbk_text.h"

namespace torvane::cli {

namespace {

constexpr std::array<std::pair<std::string_view, Format>, 6> kFormats{{
    {"tsv", Format::kTsv},
    {"jsonl", Format::kJsonl},
    {"aria2", Format::kAria2},
    {"ef2", Format::kEf2},
    {"m3u", Format::kM3u},
    {"json", Format::kJson},
}};

constexpr std::array<std::pair<std::string_view, ProgressStyle>, 3> kProgressStyles{{
    {"auto", ProgressStyle::kAuto},
    {"plain", ProgressStyle::kPlain},
    {"json", ProgressStyle::kJson},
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

}  // namespace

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

std::optional<std::uint64_t> parse_byte_rate(std::string_view text) {
  std::uint64_t unit = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'k':
      case 'K':
        unit = std::uint64_t{1} << 10;
        break;
      case 'm':
      case 'M':
        unit = std::uint64_t{1} << 20;
        break;
      case 'g':
      case 'G':
        unit = std::uint64_t{1} << 30;
        break;
      default:
        break;
    }
    if (unit != 1) text.remove_suffix(1);
  }
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  constexpr std::uint64_t kLargest = std::uint64_t{1} << 63;
  if (value == 0 || value > kLargest / unit) return std::nullopt;
  return value * unit;
}

namespace {

struct RawOptions {
  std::string announcement_url;
  std::string platform_host;
  std::string format;
  std::string quality;
  std::string name_template;
  std::string proxy;
  std::string outline_url;
  std::string limit_rate;
  std::string progress;
  std::string cookies_from_browser;
};

void describe(CLI::App& app, Options& options, RawOptions& raw) {
  app.set_help_flag();
  // An option given again overrides what it said before.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.get_formatter()->column_width(30);
  app.add_flag("-h,--help", options.help, "show this text and exit");
  app.add_flag("-V,--version", options.version, "show the name and version and exit");
  app.add_option("PAGE_ADDRESS", options.page_addresses, "course pages, resolved in turn")
      ->type_name("")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("-a,--batch-file", options.batch_file, "more page addresses, one a line")
      ->type_name("FILE");
  app.add_option("--cookies", options.cookies_file, "cookies.txt for logged-in courses")
      ->type_name("FILE");
  app.add_option("--cookies-from-browser", raw.cookies_from_browser,
                 "Firefox's cookies (PROFILE: a profile's name or folder)")
      ->type_name("firefox[:PROFILE]");
  app.add_option("--format", raw.format, "tsv, jsonl, aria2, ef2, m3u or json (tsv)")
      ->type_name("FORMAT");
  app.add_option("--quality", raw.quality, "qualities to try in order, comma-separated")
      ->type_name("LIST");
  app.add_flag("--download", options.download, "download the videos instead of listing them");
  app.add_option("--download-jobs", options.download_jobs, "files downloaded at once, 1 to 16 (2)")
      ->type_name("N");
  app.add_option("--download-archive", options.download_archive,
                 "list of lessons downloaded; those in it are skipped")
      ->type_name("FILE");
  app.add_option("--limit-rate", raw.limit_rate, "bytes per second for all downloads (500K, 2M)")
      ->type_name("RATE");
  app.add_option("--progress", raw.progress, "download progress: auto, plain or json (auto)")
      ->type_name("STYLE");
  app.add_option("-o,--name-template", raw.name_template, "file names (aria2, json, --download)")
      ->type_name("TEMPLATE");
  app.add_option("--output", options.output_file, "write to FILE instead of stdout")
      ->type_name("FILE");
  app.add_option("--output-dir", options.output_dir, "folder the files go to (aria2, --download)")
      ->type_name("DIR");
  app.add_option("--retries", options.retries, "retries of a failed request (3)")->type_name("N");
  app.add_option("--sleep-requests", options.sleep_requests, "pause before each lesson request")
      ->type_name("SECONDS");
  app.add_option("--timeout", options.timeout_seconds, "request time-out (30)")
      ->type_name("SECONDS");
  app.add_option("--proxy", raw.proxy, "HTTP proxy; '' for none (the environment's)")
      ->type_name("HOST:PORT");
  app.add_option("--jobs", options.jobs, "lesson requests in flight, 1 to 16 (1)")->type_name("N");
  app.add_option("--outline-url", raw.outline_url, "course-outline address to use instead")
      ->type_name("URL");
  app.add_option("--announcement-url", raw.announcement_url, "announcement page (the build's)")
      ->type_name("URL");
  app.add_option("--platform-host", raw.platform_host, "host of the lesson requests (the build's)")
      ->type_name("HOST[:PORT]");
}

bool is_web_address(std::string_view text) {
  return text::starts_with_ignoring_case(text, "http://") ||
         text::starts_with_ignoring_case(text, "https://");
}

std::string_view format_name(Format format) {
  for (const auto& [name, value] : kFormats) {
    if (value == format) return name;
  }
  return {};
}

// HOST:PORT, also written as an address ("http://HOST:PORT/") as the proxy variables of the
// environment are; empty for no proxy. Nothing for anything else, a proxy of another scheme
// included.
std::optional<std::string> proxy_host_and_port(std::string_view text) {
  constexpr std::string_view kScheme = "http://";
  if (text::starts_with_ignoring_case(text, kScheme)) {
    text.remove_prefix(kScheme.size());
    if (text.ends_with('/')) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
  }
  if (!text.empty() && !is_host_and_port(text)) return std::nullopt;
  return std::string(text);
}

bool has_line_break(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

ParsedOptions parse_options(const std::vector<std::string>& args,
                            const course::BuildSettings& defaults) {
  Options options;
  options.settings = defaults;
  RawOptions raw;
  CLI::App app("torvane-cli", "torvane-cli");
  describe(app, options, raw);
  try {
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    return usage_error(error.what());
  }
  if (options.help || options.version) return ParsedOptions{options, {}};

  if (app.count("--announcement-url") > 0) {
    // The terminal speaks UTF-8; the core's text is GBK.
    options.settings.announcement_url = text::utf8_to_gbk(raw.announcement_url);
  }
  if (app.count("--platform-host") > 0) {
    if (!is_host_and_port(raw.platform_host)) {
      return usage_error("--platform-host takes HOST or HOST:PORT, not '" + raw.platform_host +
                         "'");
    }
    options.settings.platform_host = raw.platform_host;
  }
  if (app.count("--cookies-from-browser") > 0) {
    // Only the first ':' separates: a Windows folder holds one of its own (firefox:C:\...).
    const std::size_t colon = raw.cookies_from_browser.find(':');
    const std::string browser = raw.cookies_from_browser.substr(0, colon);
    if (!text::equals_ignoring_case(browser, "firefox")) {
      return usage_error("--cookies-from-browser takes firefox or firefox:PROFILE, not '" +
                         raw.cookies_from_browser + "'");
    }
    options.firefox_profile =
        colon == std::string::npos ? std::string() : raw.cookies_from_browser.substr(colon + 1);
  }
  if (app.count("--format") > 0) {
    const std::optional<Format> format = lookup(kFormats, raw.format);
    if (!format) {
      return usage_error("unknown format '" + raw.format +
                         "' (tsv, jsonl, aria2, ef2, m3u or json)");
    }
    options.format = *format;
  }
  if (app.count("--quality") > 0) {
    std::optional<std::vector<Quality>> qualities = download::parse_quality_list(raw.quality);
    if (!qualities) {
      return usage_error(
          "--quality takes a comma-separated list of flv-hd, flv-sd, flv-shd, "
          "mp4-hd, mp4-sd and mp4-shd, not '" +
          raw.quality + "'");
    }
    options.qualities = std::move(*qualities);
  }
  if (app.count("--name-template") > 0) {
    std::string error;
    options.name_template = download::NameTemplate::parse(raw.name_template, error);
    if (!options.name_template) return usage_error(error);
  }
  if (has_line_break(options.output_dir)) return usage_error("--output-dir holds a line break");
  if (options.retries < 0) return usage_error("--retries takes a number from 0");
  if (!(options.sleep_requests >= 0 && options.sleep_requests <= 3600)) {
    return usage_error("--sleep-requests takes seconds from 0 to 3600");
  }
  if (app.count("--timeout") > 0 && options.timeout_seconds < 1) {
    return usage_error("--timeout takes seconds from 1");
  }
  if (app.count("--proxy") > 0) {
    std::optional<std::string> proxy = proxy_host_and_port(raw.proxy);
    if (!proxy) {
      return usage_error("--proxy takes HOST:PORT or http://HOST:PORT, not '" + raw.proxy + "'");
    }
    options.proxy = std::move(*proxy);
  }
  if (options.download) {
    // A download prints no lessons: a format or an output file would be dropped silently.
    for (const char* listing : {"--format", "--output"}) {
      if (app.count(listing) > 0) {
        return usage_error(std::string(listing) +
                           " has no place with --download, which saves the "
                           "videos instead of listing them");
      }
    }
  } else {
    for (const char* option :
         {"--download-jobs", "--download-archive", "--limit-rate", "--progress"}) {
      if (app.count(option) > 0) {
        return usage_error(std::string(option) + " has no place without --download");
      }
    }
  }
  // Silently dropped, these would leave the user looking for files named as asked.
  if (!options.download && options.name_template && options.format != Format::kAria2 &&
      options.format != Format::kJson) {
    return usage_error("--format " + std::string(format_name(options.format)) +
                       " writes no file names, so -o/--name-template has no place there (aria2, "
                       "json and --download take it)");
  }
  if (!options.download && app.count("--output-dir") > 0 && options.format != Format::kAria2) {
    return usage_error("--format " + std::string(format_name(options.format)) +
                       " writes no folder, so --output-dir has no place there (aria2 and "
                       "--download take it)");
  }
  if (options.download_jobs < 1 || options.download_jobs > course::kMaxJobs) {
    return usage_error("--download-jobs takes a number from 1 to 16");
  }
  if (app.count("--download-archive") > 0 &&
      (options.download_archive.empty() || has_line_break(options.download_archive))) {
    return usage_error("--download-archive takes a file name");
  }
  if (app.count("--limit-rate") > 0) {
    const std::optional<std::uint64_t> rate = parse_byte_rate(raw.limit_rate);
    if (!rate) {
      return usage_error(
          "--limit-rate takes bytes per second above 0, with K, M or G for KiB, "
          "MiB or GiB (500K, 2M), not '" +
          raw.limit_rate + "'");
    }
    options.limit_rate = *rate;
  }
  if (app.count("--progress") > 0) {
    const std::optional<ProgressStyle> style = lookup(kProgressStyles, raw.progress);
    if (!style)
      return usage_error("--progress takes auto, plain or json, not '" + raw.progress + "'");
    options.progress = *style;
  }
  if (options.jobs < 1 || options.jobs > course::kMaxJobs) {
    return usage_error("--jobs takes a number from 1 to 16");
  }
  if (app.count("--outline-url") > 0) {
    if (!is_web_address(raw.outline_url) || has_line_break(raw.outline_url)) {
      return usage_error("--outline-url takes an http or https address, not '" + raw.outline_url +
                         "'");
    }
    options.outline_url = text::utf8_to_gbk(raw.outline_url);
  }
  if (options.batch_file == "-" && options.cookies_file == "-") {
    return usage_error("standard input can feed --batch-file or --cookies, not both");
  }
  if (options.page_addresses.empty() && options.batch_file.empty()) {
    return usage_error("missing PAGE_ADDRESS");
  }
  return ParsedOptions{options, {}};
}

std::string help_text() {
  Options options;
  RawOptions raw;
  CLI::App app(
      R"help(Lists the lessons of one or more courses with the addresses of their video files, hands
them to a download manager, or downloads them (--download). The course ID is the first run
of six or more digits in a page address that starts with 1 to 9 and lies whole within the
address's first 2083 bytes; an address without one is refused before anything is asked of
the network.

First the announcement page is read, as the window does at start: when it announces another
version, or says the tool may not be used, the message goes to stderr and the program ends
(exit code 3 or 4). Then the courses are resolved one after the other; a course that fails is
reported on stderr and the others go on.
)help",
      "torvane-cli");
  describe(app, options, raw);
  app.footer(
      R"help(Page addresses come as arguments and from --batch-file (one a line; blank lines and
lines starting with '#' are skipped; '-' reads standard input). A batch file is UTF-8, or
UTF-16 with its byte-order mark; text in another character set is refused.

Cookies: --cookies names a cookies.txt in the Netscape format browsers export ('-' reads
standard input); they are never taken from an argument. --cookies-from-browser firefox reads
them from Firefox's default profile, firefox:PROFILE from the profile of that name or folder,
also while Firefox runs: only those of the platform host's domain and the hosts under it,
and none that has expired. With both, the file's cookie wins over the browser's of the same
domain, path and name. The cookies that match a request (domain, path, https-only, expiry)
go with it, and what the platform sets is kept for the next requests and the hand-off.

Requests: --retries N (default 3) repeats a request that failed in transport or got a 5xx or
429 answer, after 1 s, 2 s, 4 s, ... with jitter. --sleep-requests pauses before each lesson
request. --proxy HOST:PORT, or else http_proxy, https_proxy and no_proxy from the environment
(either case). --jobs N keeps up to N lesson requests in flight; the output keeps the course's
order. --outline-url replaces the announcement's course-outline address; the announcement is
still read and obeyed when it can be read. The announcement page is read through the same
proxy and with the same --timeout as the platform requests, and given up after 30 s in all.
When the first three lesson requests of a course all fail without reaching the platform host
(connection refused, no route, a name that does not resolve), its other lessons are not asked
for.

Qualities (--quality): flv-hd, flv-sd, flv-shd, mp4-hd, mp4-sd and mp4-shd, that is three
qualities, each as flv and as mp4:
  hd   标清  standard definition, the lowest
  sd   高清  high definition
  shd  超清  super high definition, the highest
The default, mp4-shd,mp4-sd,mp4-hd,flv-shd,flv-sd,flv-hd, tries the highest first and mp4
before flv.

Formats (UTF-8 without BOM on stdout or --output):
  tsv    a header row with the nine column titles, then one row per lesson: number, name,
         lesson ID and the six addresses (flv-hd, flv-sd, flv-shd, mp4-hd, mp4-sd,
         mp4-shd); tabs and line breaks inside a value become spaces, other control
         characters '?'.
  jsonl  one JSON object per line with the keys number (integer), name, id, flv_hd, flv_sd,
         flv_shd, mp4_hd, mp4_sd and mp4_shd (strings, empty where absent).
  json   one JSON document per course, on one line: course_id, page_address and lessons,
         each with number, name, id, the six addresses, and the quality and file handed off
         (null when the lesson has none of the --quality list).
The hand-off formats give per lesson the address of the first quality of --quality it has;
a lesson with none, or whose address is not an absolute http, https or ftp address, is left
out with a warning on stderr:
  aria2  an aria2 input file: the address, then indented out= (the file name), dir=
         (--output-dir), referer= (the page address) and header=Cookie: (the --cookies that
         match the address).
  ef2    Internet Download Manager's import format: per lesson "<", the address, "referer: ",
         "User-Agent: ", "cookie: " (when any match) and ">", every line ended by CR LF.
  m3u    an extended M3U playlist: #EXTM3U, then #EXTINF:-1,NAME and the address.

File names (aria2's out= and json's file; -o TEMPLATE, default
'{course_id}/{index:0N} {name}.{ext}', N the digits of the lesson count): the fields
{course_id}, {index} ({index:03} pads it with zeros), {name}, {lesson_id}, {quality} and
{ext}; '/' separates folders. Every folder and file name is made safe for Windows and Linux:
<>:"/\|?*, control characters and bidirectional controls become '_', trailing dots and
spaces are dropped, device names (CON, NUL, COM1, ...) get a '_' in front, names are cut to
255 bytes keeping the extension, a file name with nothing before its extension takes the
lesson ID, and a name already used, in any letter case, gets " (2)", " (3)", ... before the
extension. A template cannot reach outside the output folder. The other formats take no -o,
and only aria2 and --download take --output-dir.

Downloads (--download): instead of printing, each course's videos are downloaded as soon as
its lessons are resolved, each lesson at the first quality of --quality it has, named by -o
(the default above) under --output-dir (default: the current folder). A file is written as
NAME.part and takes its name once complete; a rerun resumes a .part and skips complete
files. NAME.part.meta beside it keeps what the server said of the file (size, ETag, date):
a .part is continued only while the server still has that same file, and starts over
otherwise; a compressed answer is refused. .torvane-files in each folder records which
lesson each finished file is, so a file of yours is never written over or taken for a
lesson's (the lesson gets "NAME (2)"). Two runs into one folder share it: a file the other
run is downloading is left to it ("being downloaded by another Torvane", exit code 9). An
address that has expired is asked of the platform again, with the same cookies, and the
file goes on where it stopped. --cookies, --proxy, --retries and --timeout apply to
the files too. --download-jobs N files (1 to 16, default 2) go at once; --limit-rate RATE
(bytes per second; K, M or G for KiB, MiB, GiB: 500K, 2M) caps them all together.
--download-archive FILE lists each finished lesson (course, lesson and quality) and skips the
lessons it lists, even when their files were moved away; its folder is made when missing,
and runs at once add each lesson to it once. --format and --output have no place with
--download.

Download progress goes to stdout (--progress): auto redraws a line per file and a course
line on a terminal, and is plain otherwise; plain writes a line per file started ("started",
"resumed"), ended ("done", "skipped", "failed", "stopped") or noted ("note"), and a summary
line per course; json writes one JSON object per line, "event" first: course (its files),
started, progress, note, finished (result completed, already_complete, failed, stopped or
busy) and summary. Ctrl-C stops the downloads at once, whatever the server does, and keeps
every .part for the next run; a second Ctrl-C ends the program at once.

--output FILE: the text goes to a new file beside FILE, which takes its place once a course
has been written; until then, and after a run that resolves no course or is cut short, FILE
keeps what it held.

Cookies are read only from a file, never from an argument. Progress ("lesson 3/12") goes to
stderr when stderr is a terminal. When lesson requests fail, stderr says how many and why.

Exit codes (with several courses, the highest of them):
  0  lessons printed; with --download, every chosen file is complete (downloaded now or
     before)
  2  usage error, an unreadable --cookies, --cookies-from-browser or --batch-file, or no
     course ID in a PAGE_ADDRESS
  3  the announcement page announces another version (message and download address on
     stderr)
  4  the announcement page says the tool may not be used
  5  no lessons (stderr says why: the unreadable announcement page, the failed outline
     request's status, or that the answer held none)
  6  lessons printed, but every lesson request failed, so no lesson has an address (stderr
     says why, and whether the platform host could not be reached; check --platform-host)
  7  the output could not be written (stderr says why; nothing is said when the reader of a
     pipe has gone)
  8  lessons printed, but no lesson answer held an address: a paid course asked for without
     a signed-in session (check --cookies)
  9  --download: some files failed, or some lessons could not be asked for; stderr names
     each with its lesson and the reason (the files keep their .part)
  130  --download stopped by Ctrl-C; the .part files are kept, and the same command resumes
     them
)help");
  return app.help();
}

}  // namespace torvane::cli
