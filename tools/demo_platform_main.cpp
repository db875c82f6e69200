// SPDX-License-Identifier: MIT
// torvane-demo-platform: the demo course platform on 127.0.0.1, until Ctrl-C (or SIGTERM).
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "tools/byte_count.h"
#include "tools/byte_streams.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"
#include "tools/stop_request.h"

namespace {

using torvane::tools::DemoPlatformOptions;
using torvane::tools::LineEnding;

// Printed on stdout by --help or -h. Every option it lists has its own branch in the loop in main,
// and any other argument is refused with status 2.
constexpr std::string_view kUsage =
    R"(Usage: torvane-demo-platform [OPTIONS]

Serves a demo course platform and the maker's announcement page on 127.0.0.1 until
interrupted (Ctrl-C). Every request is logged on stderr.

Options:
  --port N               TCP port to listen on (default 18080; 0 picks a free one)
  --latency-ms N         wait N milliseconds before every answer (default 0)
  --line-ending lf|crlf  line ending of the DWR replies' head and last lines (default lf)
  --announce-version V   version the announcement page announces (default 1.0)
  --unusable             the announcement page says the tool may not be used
  --tags-twice           every announcement field a second time, with other values
  --notice-line-breaks   the announcement's notice holds /n line breaks
  --video-size BYTES     every video is BYTES deterministic bytes (suffix K, M or G for KiB,
                         MiB, GiB), served with Range support; default: a few bytes each
  --rate BYTES           send each connection's video at most BYTES per second (K, M, G)
  --address-ttl SECONDS  video addresses expire SECONDS after the lesson answer gives them;
                         an expired or altered address gets 403 (ask the lesson again)
  --video-fault F        video requests misbehave: cut (close after half the body),
                         ignore-range (200 with the whole body), stall (half the body, then
                         silence), short-body (close 1 KiB before the announced length),
                         hang (no answer at all)
  --video-fault-count N  only the first N video requests misbehave (default: all)
  --help                 show this text and exit

Pages:
  /                      start page with demo course addresses
  /announcement.html     the announcement page
  /courses/<id>          a course page (any ID of six or more digits)
  /video/<course>/<lesson>/<quality>.<ext>   a video, as the lesson answer gives its address
  POST /dwr/call/plaincall/PlanNewBean.getPlanCourseDetail.dwr      course outline
  POST /dwr/call/plaincall/LessonLearnBean.getVideoLearnInfo.dwr    lesson video addresses

Special courses:
  2000000  2,000 lessons          2000200  200 lessons (benchmark)
  3000001  awkward lesson names   4000404  lessons without some video addresses
  5000500  outline answers HTTP 500

Exit status: 0 after an interrupt, 1 when the port cannot be bound, 2 on a usage error.
)";

// Takes only plain decimal digits: no sign, no spaces, and empty text fails. Capping the text at
// nine digits keeps the value below 10^9, so the sum cannot overflow even a 32-bit long. The `max`
// check then runs: "65536" with max 65535 gives nothing, while "007" gives 7.
std::optional<long> parse_number(std::string_view text, long max) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

// Sizes up to 1 PiB: far past any test, and clear of 64-bit overflow.
constexpr std::uint64_t kMaxByteCount = std::uint64_t{1} << 50;

// Writes the message and a pointer to --help on stderr and returns 2, the usage-error exit status,
// so each branch in main can simply return its result.
int usage_error(const std::string& message) {
  std::cerr << "torvane-demo-platform: " << message << "\n"
            << "Try 'torvane-demo-platform --help'.\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  torvane::tools::use_byte_streams();
  DemoPlatformOptions options;
  // Replaces the options' own default of 0. Passing --port 0 brings back the ephemeral choice.
  options.port = 18080;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Consumes the next argument as this option's value by advancing `i`, so the loop does not
    // read it again as an option. At the last argument it yields nothing and leaves `i` alone, and
    // each option turns that into a usage error.
    const auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    // Arguments are taken left to right, and a repeated option overrides the earlier one. --help
    // exits at once, but an invalid option placed before it returns status 2 first.
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--port") {
      const auto text = value();
      const auto port = text ? parse_number(*text, 65535) : std::nullopt;
      if (!port) return usage_error("--port needs a number from 0 to 65535");
      options.port = static_cast<std::uint16_t>(*port);
    } else if (arg == "--latency-ms") {
      const auto text = value();
      const auto ms = text ? parse_number(*text, 600'000) : std::nullopt;
      if (!ms) return usage_error("--latency-ms needs a number of milliseconds (at most 600000)");
      options.latency = std::chrono::milliseconds(*ms);
    } else if (arg == "--line-ending") {
      const auto text = value();
      // A missing value is an empty optional, which equals neither "lf" nor "crlf", so it falls
      // into the error branch below.
      if (text == std::optional<std::string_view>("lf")) {
        options.line_ending = LineEnding::lf;
      } else if (text == std::optional<std::string_view>("crlf")) {
        options.line_ending = LineEnding::crlf;
      } else {
        return usage_error("--line-ending needs lf or crlf");
      }
    } else if (arg == "--announce-version") {
      const auto text = value();
      // Any text is taken as it is, even an empty argument; only a missing one is refused.
      if (!text) return usage_error("--announce-version needs a version text");
      options.announcement.version = std::string(*text);
    } else if (arg == "--unusable") {
      options.announcement.usable = false;
    } else if (arg == "--tags-twice") {
      options.announcement.tags_twice = true;
    } else if (arg == "--notice-line-breaks") {
      options.announcement.notice_line_breaks = true;
    } else if (arg == "--video-size" || arg == "--rate") {
      const auto text = value();
      const auto bytes =
          text ? torvane::tools::parse_byte_count(*text, kMaxByteCount) : std::nullopt;
      if (!bytes) {
        return usage_error(std::string(arg) + " needs a number of bytes above 0, e.g. 64M");
      }
      if (arg == "--rate") {
        options.rate = *bytes;
      } else {
        options.video_size = *bytes;
      }
    } else if (arg == "--address-ttl") {
      const auto text = value();
      const auto seconds = text ? parse_number(*text, 100'000'000) : std::nullopt;
      // Zero is refused because an `address_ttl_seconds` of 0 means addresses never expire, so
      // "--address-ttl 0" would quietly turn signing off.
      if (!seconds || *seconds == 0) {
        return usage_error("--address-ttl needs a number of seconds from 1 to 100000000");
      }
      options.address_ttl_seconds = *seconds;
    } else if (arg == "--video-fault") {
      const auto text = value();
      const auto fault = text ? torvane::tools::parse_video_fault(*text) : std::nullopt;
      // A parsed `none` is refused too, so the option always sets a fault that does something.
      if (!fault || *fault == torvane::tools::VideoFault::none) {
        return usage_error("--video-fault needs cut, ignore-range, stall, short-body or hang");
      }
      options.video_fault = *fault;
    } else if (arg == "--video-fault-count") {
      const auto text = value();
      const auto count = text ? parse_number(*text, 100'000'000) : std::nullopt;
      // A count of 0 is accepted: `faults_left` then starts at 0, and no video request misbehaves.
      if (!count) return usage_error("--video-fault-count needs a number from 0 to 100000000");
      options.video_fault_count = static_cast<std::uint64_t>(*count);
    } else {
      return usage_error("unknown argument '" + std::string(arg) + "'");
    }
  }
  // std::endl flushes each line so it shows at once. The platform itself serialises calls from its
  // connection threads.
  options.request_log = [](std::string_view line) { std::cerr << line << std::endl; };

  // Before any thread starts, so only the wait below receives the request.
  torvane::tools::StopRequest stop_request;

  torvane::tools::DemoPlatform platform(options);
  if (!platform.listening()) {
    std::cerr << "torvane-demo-platform: cannot listen on 127.0.0.1:" << options.port << ": "
              << platform.error() << "\n";
    return 1;
  }
  // `base_url()` uses the port actually bound, so with --port 0 it shows the port that was picked.
  // The error message above prints only the requested one.
  std::cerr << "torvane-demo-platform: serving " << platform.base_url() << "/ (announcement "
            << platform.announcement_url() << "); Ctrl-C stops\n"
            << "  try: " << platform.course_page_url(torvane::tools::kDemoCourseId) << std::endl;

  // Blocks until Ctrl-C or SIGTERM. Returning destroys `platform`, which sets `stopping` and wakes
  // any waiting handler before the server is torn down.
  stop_request.wait();
  std::cerr << "torvane-demo-platform: stopping" << std::endl;
  return 0;
}
