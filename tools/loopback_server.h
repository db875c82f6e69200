// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace torvane::tools {

// One accepted TCP connection. The socket closes when the handler returns.
class Connection {
 public:
  virtual ~Connection() = default;
  // Reads one HTTP/1.1 request: the head up to the blank line and a body of Content-Length
  // bytes. The raw bytes, or nothing when the peer closed or the request was malformed.
  virtual std::optional<std::string> read_request() = 0;
  // Writes all bytes; false when the peer has gone.
  virtual bool write(std::string_view bytes) = 0;
  // True once the server is stopping; handlers that stall poll it so a stop never hangs.
  virtual bool stopping() const = 0;
};

// A TCP server on 127.0.0.1. Its own thread accepts connections and hands each to `handler`
// on a thread of its own. Port 0 asks for an ephemeral port.
class LoopbackServer {
 public:
  using Handler = std::function<void(Connection&)>;

  explicit LoopbackServer(Handler handler, std::uint16_t port = 0);
  // Stops accepting, shuts every open connection down and joins all threads.
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // False when the port could not be bound; `error()` then says why.
  bool listening() const;
  std::string error() const;
  std::uint16_t port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace torvane::tools
