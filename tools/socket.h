// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The few TCP calls the loopback servers and their tests make, on BSD sockets or on Winsock.
// Every call retries what a signal interrupted and never raises SIGPIPE.
namespace torvane::tools {

// Keeps the platform's socket library started while it lives (Winsock needs WSAStartup before
// any call; POSIX needs nothing). Starts nest: every owner of sockets may hold one.
class SocketLibrary {
 public:
  SocketLibrary();
  ~SocketLibrary();
  SocketLibrary(const SocketLibrary&) = delete;
  SocketLibrary& operator=(const SocketLibrary&) = delete;

  // False when the library could not start; `error()` then says why.
  bool started() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  std::string error_;
};

// Owns one socket and closes it when destroyed.
class Socket {
 public:
  // Wide enough for a descriptor (int) and a Winsock SOCKET (an unsigned pointer-sized value).
  using Handle = std::uintptr_t;
  static constexpr Handle kInvalid = ~Handle{0};

  Socket() = default;
  explicit Socket(Handle handle) : handle_(handle) {}
  ~Socket() { close(); }
  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool valid() const { return handle_ != kInvalid; }
  Handle handle() const { return handle_; }
  void close();

 private:
  Handle handle_ = kInvalid;
};

// A socket listening on 127.0.0.1:`port` (0: an ephemeral port), or an invalid one with the
// reason in `error`.
Socket listen_on_loopback(std::uint16_t port, std::string& error);

// The port a socket is bound to; 0 when it cannot be read.
std::uint16_t local_port(const Socket& socket);

enum class AcceptFailure { kNone, kRetry, kStopped };

// The next connection; when none could be taken, an invalid socket and whether to try again
// (interrupted, aborted by the peer, out of descriptors) or give up (the listener is shut).
Socket accept_connection(const Socket& listener, AcceptFailure& failure);

// Makes an `accept_connection` blocked on `listener` in another thread return. The listener
// stays open, so its handle cannot be reused while that thread still holds it.
void wake_accept(const Socket& listener);

// A socket connected to 127.0.0.1:`port`, or an invalid one.
Socket connect_to_loopback(std::uint16_t port);

// Sends some of `size` bytes: how many, or -1 when the peer has gone.
std::ptrdiff_t send_some(const Socket& socket, const char* data, std::size_t size);

// Receives up to `size` bytes: how many, 0 when the peer closed its side, -1 on an error or
// once `shut_down` was called on this socket.
std::ptrdiff_t receive_some(const Socket& socket, char* data, std::size_t size);

// Ends the sending direction: the peer sees the end of the stream, answers can still arrive.
void finish_sending(const Socket& socket);

// Ends both directions: the peer sees the end of the stream and a receive blocked in another
// thread returns.
void shut_down(const Socket& socket);

// The last socket error of this thread as text, for messages.
std::string last_socket_error();

}  // namespace torvane::tools
