// SPDX-License-Identifier: MIT
#include "tools/demo_platform.h"

#include <condition_variable>
#include <mutex>
#include <optional>

#include "tools/demo_dwr_calls.h"
#include "tools/demo_pages.h"
#include "tools/demo_site.h"
#include "tools/http_message.h"
#include "tools/loopback_server.h"

namespace torvane::tools {
namespace {

// A short description of the call a DWR body makes, for the log.
std::string describe_call(const HttpRequest& request) {
  const auto fields = parse_form(request.body);
  if (!fields) return " [body not a form]";
  std::string out;
  for (const std::string_view key : {"c0-param0", "c0-param1"}) {
    if (const auto value = form_value(*fields, key)) {
      out += " " + std::string(key) + "=" + std::string(*value);
    }
  }
  return out;
}

}  // namespace

struct DemoPlatform::Impl {
  DemoPlatformOptions options;
  std::mutex mutex;  // guards `site` and `stopping`
  std::condition_variable changed;
  std::optional<DemoSite> site;  // set once the port is known
  bool stopping = false;
  std::uint64_t faults_left = 0;  // guarded by `mutex`; used when `video_fault_count` is set
  std::mutex log_mutex;           // one log line at a time
  // Last member: destroyed first, so no handler outlives the state above.
  std::unique_ptr<LoopbackServer> server;

  void serve(Connection& connection);
  VideoFault take_fault();
  void log(std::string line) {
    if (!options.request_log) return;
    // The line quotes the request's target and parameters: control characters from the network
    // would reach the terminal as escape sequences.
    for (char& c : line) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    std::lock_guard lock(log_mutex);
    options.request_log(line);
  }
};

void DemoPlatform::Impl::serve(Connection& connection) {
  const auto raw = connection.read_request();
  if (!raw) return;
  const auto started = std::chrono::steady_clock::now();
  const DemoSite* current = nullptr;
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return site.has_value() || stopping; });
    if (stopping) return;
    current = &*site;
    // The latency stands for the network and the server's work; a stop cuts it short.
    if (options.latency.count() > 0 &&
        changed.wait_until(lock, started + options.latency, [&] { return stopping; })) {
      return;
    }
  }
  const auto request = parse_http_request(*raw);
  if (!request) {
    log("(malformed request) -> 400");
    connection.write(serialize_response(bad_request_page()));
    return;
  }
  const bool head_only = request->method == "HEAD";
  DemoAnswer answer = current->answer(*request);
  VideoFault fault = VideoFault::none;
  // A 416 is a video's answer too: a server that ignores ranges would have sent the whole video.
  if (!head_only && (answer.video || answer.response.status == 416)) {
    fault = take_fault();
    if (fault == VideoFault::ignore_range) answer = current->answer(*request, false);
  }
  const HttpResponse& response = answer.response;
  const std::uint64_t length = answer.video ? answer.video->length : response.body.size();
  std::string line = request->method + " " + request->target;
  if (request->method == "POST") line += describe_call(*request);
  line += " -> " + std::to_string(response.status) + " (" + std::to_string(length) + " bytes)";
  if (fault != VideoFault::none) line += " [" + std::string(video_fault_name(fault)) + "]";
  // Which page a video was fetched for, as a video host that checks it would see.
  if (answer.video) {
    if (const auto referer = request->header("Referer"))
      line += " referer=" + std::string(*referer);
  }
  log(std::move(line));
  if (!answer.video || head_only) {
    connection.write(head_only ? serialize_response_head(response, length)
                               : serialize_response(response));
    return;
  }
  stream_video(connection, serialize_response_head(response, length), *answer.video,
               {options.rate, fault});
}

VideoFault DemoPlatform::Impl::take_fault() {
  if (!options.video_fault_count) return options.video_fault;
  std::lock_guard lock(mutex);
  if (faults_left == 0) return VideoFault::none;
  --faults_left;
  return options.video_fault;
}

DemoPlatform::DemoPlatform(DemoPlatformOptions options) : impl_(new Impl) {
  impl_->options = std::move(options);
  impl_->server = std::make_unique<LoopbackServer>(
      [impl = impl_.get()](Connection& connection) { impl->serve(connection); },
      impl_->options.port);
  if (!impl_->server->listening()) return;
  DemoSiteOptions site_options;
  site_options.line_ending = impl_->options.line_ending;
  site_options.announcement = impl_->options.announcement;
  site_options.video_size = impl_->options.video_size;
  site_options.address_ttl_seconds = impl_->options.address_ttl_seconds;
  site_options.clock = impl_->options.clock;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->faults_left = impl_->options.video_fault_count.value_or(0);
    impl_->site.emplace(std::move(site_options), impl_->server->port());
  }
  impl_->changed.notify_all();
}

DemoPlatform::~DemoPlatform() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->changed.notify_all();
  impl_->server.reset();
}

bool DemoPlatform::listening() const { return impl_->server->listening(); }

std::string DemoPlatform::error() const { return impl_->server->error(); }

std::uint16_t DemoPlatform::port() const { return impl_->server->port(); }

std::string DemoPlatform::base_url() const { return "http://" + platform_host(); }

std::string DemoPlatform::announcement_url() const { return base_url() + "/announcement.html"; }

std::unique_ptr<DemoPlatform> DemoPlatform::on_port_or_any(std::uint16_t preferred_port) {
  DemoPlatformOptions options;
  options.port = preferred_port;
  auto platform = std::make_unique<DemoPlatform>(options);
  if (!platform->listening()) {
    // The same options on an ephemeral port. Reusing the named options also keeps GCC's
    // optimiser from warning about a temporary's strings at -O3.
    options.port = 0;
    platform = std::make_unique<DemoPlatform>(options);
  }
  return platform;
}

std::string DemoPlatform::outline_url() const { return base_url() + std::string(kOutlinePath); }

std::string DemoPlatform::platform_host() const { return "127.0.0.1:" + std::to_string(port()); }

std::string DemoPlatform::course_page_url(std::string_view course_id) const {
  return base_url() + "/courses/" + std::string(course_id);
}

}  // namespace torvane::tools
