// SPDX-License-Identifier: MIT
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "tools/socket.h"

namespace torvane::tools {

namespace {

int descriptor(const Socket& socket) { return static_cast<int>(socket.handle()); }

// Turns a call's result into a Socket: a negative descriptor, the calls' failure value, becomes an
// invalid Socket, so callers test valid() instead of the number.
Socket adopt(int fd) { return fd < 0 ? Socket() : Socket(static_cast<Socket::Handle>(fd)); }

sockaddr_in loopback_address(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

SocketLibrary::SocketLibrary() = default;
SocketLibrary::~SocketLibrary() = default;

Socket::Socket(Socket&& other) noexcept : handle_(std::exchange(other.handle_, kInvalid)) {}

// The self check keeps a self-move from closing the descriptor it is meant to keep.
Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, kInvalid);
  }
  return *this;
}

// Resetting to kInvalid makes a second close, or the destructor after one, do nothing.
void Socket::close() {
  if (valid()) ::close(descriptor(*this));
  handle_ = kInvalid;
}

Socket listen_on_loopback(std::uint16_t port, std::string& error) {
  // SOCK_CLOEXEC keeps programs this process starts from inheriting the listener.
  Socket listener = adopt(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener.valid()) {
    error = "socket: " + last_socket_error();
    return listener;
  }
  // SO_REUSEADDR lets a restart bind a port that connections of an earlier run still wait on.
  const int yes = 1;
  ::setsockopt(descriptor(listener), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  const sockaddr_in address = loopback_address(port);
  // On a failed bind or listen the local listener is destroyed on return and closes its
  // descriptor; error is read before that close can change errno.
  if (::bind(descriptor(listener), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
      0) {
    error = "bind: " + last_socket_error();
    return Socket();
  }
  if (::listen(descriptor(listener), 128) != 0) {
    error = "listen: " + last_socket_error();
    return Socket();
  }
  return listener;
}

// After binding port 0, this reads back the port the kernel chose.
std::uint16_t local_port(const Socket& socket) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(descriptor(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

// Any error other than EINVAL or EBADF, such as EINTR, ECONNABORTED or EMFILE, asks the accepting
// loop to try again.
Socket accept_connection(const Socket& listener, AcceptFailure& failure) {
  // accept4 sets close-on-exec in the same call, so no program started from another thread can
  // inherit the descriptor in between.
  const int fd = ::accept4(descriptor(listener), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0) {
    failure = AcceptFailure::kNone;
    return adopt(fd);
  }
  // EINVAL: the listener was shut down by `wake_accept`.
  failure = errno == EINVAL || errno == EBADF ? AcceptFailure::kStopped : AcceptFailure::kRetry;
  return Socket();
}

// shutdown() of a listening socket makes a blocked accept() fail at once on Linux.
void wake_accept(const Socket& listener) { ::shutdown(descriptor(listener), SHUT_RDWR); }

Socket connect_to_loopback(std::uint16_t port) {
  Socket socket = adopt(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return socket;
  const sockaddr_in address = loopback_address(port);
  int result = 0;
  do {
    result =
        ::connect(descriptor(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return Socket();
  return socket;
}

std::ptrdiff_t send_some(const Socket& socket, const char* data, std::size_t size) {
  for (;;) {
    // MSG_NOSIGNAL turns a write to a gone peer into EPIPE, and so -1, rather than a SIGPIPE that
    // ends the process; a partial count is returned as it is, and the caller sends the rest.
    const ssize_t sent = ::send(descriptor(socket), data, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    return sent < 0 ? -1 : sent;
  }
}

std::ptrdiff_t receive_some(const Socket& socket, char* data, std::size_t size) {
  for (;;) {
    const ssize_t got = ::recv(descriptor(socket), data, size, 0);
    if (got < 0 && errno == EINTR) continue;
    return got < 0 ? -1 : got;
  }
}

void finish_sending(const Socket& socket) { ::shutdown(descriptor(socket), SHUT_WR); }

void shut_down(const Socket& socket) { ::shutdown(descriptor(socket), SHUT_RDWR); }

// Reads errno, so it must run straight after the failing call, before any other call can change
// it.
std::string last_socket_error() { return std::strerror(errno); }

}  // namespace torvane::tools
