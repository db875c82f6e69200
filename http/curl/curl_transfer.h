// SPDX-License-Identifier: MIT
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace torvane::http {

// What one request sends and how: everything the request handle collected before sending.
struct TransferSettings {
  std::string verb = "GET";
  std::string url;         // absolute, already escaped
  std::string http_proxy;  // "host:port" used for http hops, empty for none
  std::string https_proxy;
  std::string user, password;  // Basic, sent when `server_auth`
  bool server_auth = false;
  std::string proxy_user, proxy_password;
  bool proxy_auth = false;
  bool cookies = true;  // an in-memory cookie store for this request's redirect hops
  bool redirects = true;
  // Each bounds one silence; 0 or less: no limit.
  int resolve_ms = 0, connect_ms = 0, send_ms = 0, receive_ms = 0;
  // Bounds the wait for the final headers as a whole, however the bytes trickle in; 0: none.
  int receive_response_ms = 0;
  std::vector<std::string> header_lines;
  // Every wait ends soon after this turns true; null: none.
  const std::atomic<bool>* cancel = nullptr;
};

// One request on one curl easy handle, driven through a multi handle on the calling thread so
// the body can be handed out piece by piece while it arrives.
class CurlTransfer {
 public:
  CurlTransfer(TransferSettings settings, std::string body);
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // Connects and starts sending; false when the request could not be sent.
  bool start();
  // Waits for the headers of the final response, following redirects.
  bool wait_for_headers();
  // Changes the bounds of the waits still to come.
  void set_receive_limits(int receive_ms, int receive_response_ms);
  void set_cancel_flag(const std::atomic<bool>* cancel) { settings_.cancel = cancel; }
  // Waits until body bytes are ready; `available` is 0 at the end of a complete body.
  bool wait_for_data(std::uint32_t& available);
  std::uint32_t read(std::span<std::uint8_t> buffer);
  // The final response's Content-Length; 0 when it named none.
  std::uint64_t expected_body_size() const;
  // The final response's header lines, each ended by CRLF, and the closing blank line.
  const std::string* final_headers() const { return headers_complete_ ? &final_headers_ : nullptr; }

 private:
  struct EasyCloser {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
  };
  struct MultiCloser {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
  };
  struct ListCloser {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  };
  using Clock = std::chrono::steady_clock;

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  static int on_progress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                         curl_off_t ulnow);

  bool configure_hop();
  bool end_of_header_block();
  void collect_finished();
  void fail();
  bool cancelled() const { return settings_.cancel != nullptr && settings_.cancel->load(); }
  template <typename Done>
  bool drive(Done done, long long idle_limit_ms,
             std::optional<Clock::time_point> deadline = std::nullopt);
  std::size_t pending_size() const { return pending_.size() - pending_offset_; }

  TransferSettings settings_;
  std::string body_;
  std::unique_ptr<CURLM, MultiCloser> multi_;
  std::unique_ptr<CURL, EasyCloser> easy_;
  std::unique_ptr<curl_slist, ListCloser> header_list_;
  std::string cookie_line_;
  bool attached_ = false;  // the easy handle is in the multi handle

  std::string current_url_;
  bool current_secure_ = false;
  bool send_body_ = true;
  int redirects_followed_ = 0;
  std::string next_url_;  // set while the current hop is a redirect that will be followed

  std::string block_;  // header lines of the response being received
  bool headers_started_ = false;
  bool headers_complete_ = false;
  std::string final_headers_;

  std::string pending_;  // body bytes received and not read yet
  std::size_t pending_offset_ = 0;
  bool paused_ = false;

  bool finished_ = false;
  bool failed_ = false;        // ended without a complete response
  bool request_sent_ = false;  // set when the transfer ends: the whole request went out
  Clock::time_point last_activity_;
  curl_off_t last_dlnow_ = 0, last_ulnow_ = 0;
};

}  // namespace torvane::http
