// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/demo_pages.h"
#include "tools/dwr_writer.h"
#include "tools/http_message.h"

namespace torvane::tools {

struct DemoSiteOptions {
  LineEnding line_ending = LineEnding::lf;
  AnnouncementOptions announcement;
};

// The demo platform's answers, with no network: a request in, a response out. Every address
// it writes names 127.0.0.1 and the given port.
class DemoSite {
 public:
  DemoSite(DemoSiteOptions options, std::uint16_t port);

  HttpResponse respond(const HttpRequest& request) const;
  // Raw request bytes in, raw response bytes out; bytes that are no request get a 400.
  std::string respond_raw(std::string_view raw) const;

  // "http://127.0.0.1:<port>"
  const std::string& base_url() const { return base_url_; }

 private:
  HttpResponse respond_get(const HttpRequest& request) const;

  HttpResponse respond_video(std::string_view rest, bool has_session) const;

  DemoSiteOptions options_;
  std::string base_url_;
  // Set on the outline answer to a signed-in request; the paid course's lesson answers need it.
  std::string lesson_token_;
};

}  // namespace torvane::tools
