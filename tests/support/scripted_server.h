// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tools/loopback_server.h"

namespace torvane::testing {

// What the server does on one connection after reading the request.
struct ScriptedReply {
  std::string bytes;                           // raw bytes written as they stand
  std::chrono::milliseconds delay_before{0};   // pause before writing anything
  std::chrono::milliseconds stall_after{0};    // keep the connection open this long afterwards
  std::size_t filler_bytes = 0;                // then this many 'x' bytes, in chunks
  std::string trickle{};                       // then these bytes, one at a time,
  std::chrono::milliseconds trickle_every{0};  // each after this pause
};

// An HTTP server on an ephemeral loopback port that answers each connection with a scripted
// reply and records the raw requests it got.
class ScriptedServer {
 public:
  using Script = std::function<ScriptedReply(const std::string& request, std::size_t index)>;

  explicit ScriptedServer(Script script);
  // Every connection gets the same reply.
  explicit ScriptedServer(ScriptedReply reply);
  // The n-th connection gets the n-th reply; the last repeats.
  explicit ScriptedServer(std::vector<ScriptedReply> replies);

  std::uint16_t port() const { return server_.port(); }
  bool listening() const { return server_.listening(); }
  std::string url(std::string_view path = "/") const;
  std::vector<std::string> requests() const;
  std::string last_request() const;

 private:
  void serve(tools::Connection& connection);

  Script script_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  // Last member: its destructor joins the handler threads before the rest goes away.
  tools::LoopbackServer server_;
};

// A request without its Host and Connection lines, which the HTTP service adds on its own and
// places where it likes.
std::string without_service_lines(const std::string& request);

// A complete HTTP/1.1 response with a Content-Length for `body`, closing the connection.
std::string http_response(std::string_view status_line, std::string_view headers,
                          std::string_view body);

}  // namespace torvane::testing
