// SPDX-License-Identifier: MIT
#include <winsock2.h>
#include <ws2tcpip.h>

#include <climits>
#include <utility>

#include "tools/socket.h"

namespace torvane::tools {

namespace {

SOCKET native(const Socket& socket) { return static_cast<SOCKET>(socket.handle()); }

Socket adopt(SOCKET handle) {
  return handle == INVALID_SOCKET ? Socket() : Socket(static_cast<Socket::Handle>(handle));
}

// A TCP socket that child processes do not inherit, so a test's server never stays reachable
// through a program it started.
Socket new_tcp_socket() {
  return adopt(::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                            WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
}

sockaddr_in loopback_address(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

int chunk(std::size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

}  // namespace

SocketLibrary::SocketLibrary() {
  WSADATA data{};
  const int result = ::WSAStartup(MAKEWORD(2, 2), &data);
  if (result != 0) error_ = "WSAStartup: Winsock error " + std::to_string(result);
}

SocketLibrary::~SocketLibrary() {
  if (started()) ::WSACleanup();
}

Socket::Socket(Socket&& other) noexcept : handle_(std::exchange(other.handle_, kInvalid)) {}

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, kInvalid);
  }
  return *this;
}

void Socket::close() {
  if (valid()) ::closesocket(native(*this));
  handle_ = kInvalid;
}

Socket listen_on_loopback(std::uint16_t port, std::string& error) {
  Socket listener = new_tcp_socket();
  if (!listener.valid()) {
    error = "socket: " + last_socket_error();
    return listener;
  }
  // Winsock's SO_REUSEADDR would let another program take the port over; its default already
  // allows binding a port that closed connections still wait on.
  const sockaddr_in address = loopback_address(port);
  if (::bind(native(listener), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    error = "bind: " + last_socket_error();
    return Socket();
  }
  if (::listen(native(listener), SOMAXCONN) != 0) {
    error = "listen: " + last_socket_error();
    return Socket();
  }
  return listener;
}

std::uint16_t local_port(const Socket& socket) {
  sockaddr_in address{};
  int length = sizeof address;
  if (::getsockname(native(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

Socket accept_connection(const Socket& listener, AcceptFailure& failure) {
  const SOCKET accepted = ::accept(native(listener), nullptr, nullptr);
  if (accepted != INVALID_SOCKET) {
    failure = AcceptFailure::kNone;
    ::SetHandleInformation(reinterpret_cast<HANDLE>(accepted), HANDLE_FLAG_INHERIT, 0);
    return adopt(accepted);
  }
  const int error = ::WSAGetLastError();
  failure = error == WSAENOTSOCK || error == WSAEINVAL || error == WSANOTINITIALISED
                ? AcceptFailure::kStopped
                : AcceptFailure::kRetry;
  return Socket();
}

// Closing or shutting a listening socket does not reliably end a blocked accept() on Windows;
// a connection of our own does. The accepting loop sees that it is stopping and drops it.
void wake_accept(const Socket& listener) {
  const std::uint16_t port = local_port(listener);
  if (port != 0) connect_to_loopback(port);
}

Socket connect_to_loopback(std::uint16_t port) {
  Socket socket = new_tcp_socket();
  if (!socket.valid()) return socket;
  const sockaddr_in address = loopback_address(port);
  if (::connect(native(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return Socket();
  }
  return socket;
}

std::ptrdiff_t send_some(const Socket& socket, const char* data, std::size_t size) {
  const int sent = ::send(native(socket), data, chunk(size), 0);
  return sent == SOCKET_ERROR ? -1 : sent;
}

std::ptrdiff_t receive_some(const Socket& socket, char* data, std::size_t size) {
  const int got = ::recv(native(socket), data, chunk(size), 0);
  return got == SOCKET_ERROR ? -1 : got;
}

void finish_sending(const Socket& socket) { ::shutdown(native(socket), SD_SEND); }

// shutdown() alone leaves a receive that another thread is blocked in waiting (so Wine does);
// cancelling the socket's pending I/O ends it with an error.
void shut_down(const Socket& socket) {
  ::shutdown(native(socket), SD_BOTH);
  ::CancelIoEx(reinterpret_cast<HANDLE>(native(socket)), nullptr);
}

// The errors a loopback server meets, in the words the C library uses on Linux, so messages read
// the same on both systems.
std::string last_socket_error() {
  const int error = ::WSAGetLastError();
  switch (error) {
    case WSAEADDRINUSE:
      return "Address already in use";
    case WSAEACCES:
      return "Permission denied";
    case WSAECONNREFUSED:
      return "Connection refused";
    case WSAEMFILE:
      return "Too many open files";
    default:
      return "Winsock error " + std::to_string(error);
  }
}

}  // namespace torvane::tools
