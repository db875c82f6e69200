// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tools/demo_pages.h"
#include "tools/dwr_writer.h"
#include "tools/video_address_signer.h"
#include "tools/video_stream.h"

namespace torvane::tools {

struct DemoPlatformOptions {
  std::uint16_t port = 0;  // 0: an ephemeral port
  LineEnding line_ending = LineEnding::lf;
  std::chrono::milliseconds latency{0};  // waited before every answer
  AnnouncementOptions announcement;
  // Every video this many bytes of tools/demo_video_bytes.h; nothing: the few-bytes fake video.
  std::optional<std::uint64_t> video_size;
  std::uint64_t rate = 0;  // above 0: the bytes per second of each connection's video body
  // Above 0: the lesson answers' video addresses expire this many seconds later (then 403).
  std::int64_t address_ttl_seconds = 0;
  UnixClock clock = system_unix_clock();  // the time addresses expire in
  // How video requests misbehave: the first `video_fault_count` of them (nothing: all of them)
  // that get a video body, counted over the platform's life.
  VideoFault video_fault = VideoFault::none;
  std::optional<std::uint64_t> video_fault_count;
  // Receives one line per request, from the connection threads one at a time. Empty: no log.
  std::function<void(std::string_view line)> request_log;
};

// The demo course platform and the maker's announcement page, served on 127.0.0.1. It answers
// one request per connection and closes it. The destructor stops it, cutting short any wait.
class DemoPlatform {
 public:
  explicit DemoPlatform(DemoPlatformOptions options);
  ~DemoPlatform();
  // On `preferred_port` when it is free, else on an ephemeral port; check `listening()`.
  static std::unique_ptr<DemoPlatform> on_port_or_any(std::uint16_t preferred_port);
  DemoPlatform(const DemoPlatform&) = delete;
  DemoPlatform& operator=(const DemoPlatform&) = delete;

  // False when the port could not be bound; `error()` then says why.
  bool listening() const;
  std::string error() const;
  std::uint16_t port() const;

  std::string base_url() const;          // http://127.0.0.1:<port>
  std::string announcement_url() const;  // .../announcement.html
  std::string outline_url() const;       // the outline endpoint, as the announcement names it
  std::string platform_host() const;     // 127.0.0.1:<port>, the host of the lesson endpoint
  std::string course_page_url(std::string_view course_id) const;  // .../courses/<id>

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace torvane::tools
