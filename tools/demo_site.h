// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/demo_pages.h"
#include "tools/dwr_writer.h"
#include "tools/http_message.h"
#include "tools/video_address_signer.h"
#include "tools/video_stream.h"

namespace torvane::tools {

struct DemoSiteOptions {
  LineEnding line_ending = LineEnding::lf;
  AnnouncementOptions announcement;
  // Every video this many bytes of tools/demo_video_bytes.h, announced with Accept-Ranges.
  // Nothing: the few bytes of the fake video.
  std::optional<std::uint64_t> video_size;
  // Above 0: the lesson answers' video addresses expire this many seconds after the answer.
  std::int64_t address_ttl_seconds = 0;
  UnixClock clock = system_unix_clock();  // the time the expiry is measured in
};

// An answer whose body may be a video, sent in pieces apart from the head.
struct DemoAnswer {
  HttpResponse response;  // for a video: status and headers, with an empty body
  std::optional<VideoBody> video;
};

// The demo platform's answers, with no network: a request in, a response out. Every address
// it writes names 127.0.0.1 and the given port.
class DemoSite {
 public:
  DemoSite(DemoSiteOptions options, std::uint16_t port);

  // `honour_range` false answers a video's Range request with the whole video, as a server
  // that does not know ranges.
  DemoAnswer answer(const HttpRequest& request, bool honour_range = true) const;
  // The answer with any video body in it, for tests and the few-bytes video.
  HttpResponse respond(const HttpRequest& request) const;
  // Raw request bytes in, raw response bytes out; bytes that are no request get a 400.
  std::string respond_raw(std::string_view raw) const;

  // "http://127.0.0.1:<port>"
  const std::string& base_url() const { return base_url_; }

 private:
  HttpResponse respond_page(const HttpRequest& request) const;

  DemoAnswer respond_video(const HttpRequest& request, bool honour_range) const;

  DemoSiteOptions options_;
  std::string base_url_;
  // Set on the outline answer to a signed-in request; the paid course's lesson answers need it.
  std::string lesson_token_;
  std::optional<VideoAddressSigner> signer_;  // when addresses expire
};

}  // namespace torvane::tools
