// SPDX-License-Identifier: MIT
#include "tools/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace torvane::tools {
namespace {

// Owns one socket descriptor.
class SocketFd {
 public:
  SocketFd() = default;
  explicit SocketFd(int fd) : fd_(fd) {}
  ~SocketFd() { reset(); }
  SocketFd(SocketFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  SocketFd& operator=(SocketFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  SocketFd(const SocketFd&) = delete;
  SocketFd& operator=(const SocketFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }

 private:
  int fd_ = -1;
};

constexpr std::size_t kMaxHeadBytes = 1 << 20;
constexpr std::size_t kMaxBodyBytes = 64u << 20;

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The value of the Content-Length line of a request head; 0 when absent, nothing when invalid.
std::optional<std::size_t> content_length(std::string_view head) {
  constexpr std::string_view kName = "\r\ncontent-length:";
  for (std::size_t i = 0; i + kName.size() <= head.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < kName.size() && match; ++k) {
      match = lower_ascii(head[i + k]) == kName[k];
    }
    if (!match) continue;
    std::size_t p = i + kName.size();
    while (p < head.size() && (head[p] == ' ' || head[p] == '\t')) ++p;
    std::size_t value = 0;
    bool any = false;
    while (p < head.size() && head[p] >= '0' && head[p] <= '9') {
      value = value * 10 + static_cast<std::size_t>(head[p] - '0');
      if (value > kMaxBodyBytes) return std::nullopt;
      any = true;
      ++p;
    }
    if (!any) return std::nullopt;
    return value;
  }
  return 0;
}

class SocketConnection final : public Connection {
 public:
  SocketConnection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}

  std::optional<std::string> read_request() override {
    std::size_t head_end = std::string::npos;
    while ((head_end = pending_.find("\r\n\r\n")) == std::string::npos) {
      if (pending_.size() > kMaxHeadBytes || !fill()) return std::nullopt;
    }
    const std::size_t head_size = head_end + 4;
    const auto length = content_length(std::string_view(pending_).substr(0, head_size));
    if (!length) return std::nullopt;
    while (pending_.size() < head_size + *length) {
      if (!fill()) return std::nullopt;
    }
    std::string request = pending_.substr(0, head_size + *length);
    pending_.erase(0, head_size + *length);
    return request;
  }

  bool write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  bool stopping() const override { return stopping_.load(); }

 private:
  bool fill() {
    char buffer[16384];
    for (;;) {
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      pending_.append(buffer, static_cast<std::size_t>(got));
      return true;
    }
  }

  int fd_;
  const std::atomic<bool>& stopping_;
  std::string pending_;
};

}  // namespace

// One accepted connection and the thread that serves it. The descriptor stays open until the
// record is destroyed after the join, so a shutdown from another thread never hits a reused fd.
struct ConnectionRecord {
  SocketFd fd;
  std::thread thread;
  std::atomic<bool> done{false};
};

struct LoopbackServer::Impl {
  Handler handler;
  SocketFd listen_fd;
  std::uint16_t port = 0;
  std::string error;
  std::atomic<bool> stopping{false};
  std::mutex mutex;  // guards `connections`
  std::list<ConnectionRecord> connections;
  std::thread accept_thread;

  void accept_loop() {
    while (!stopping.load()) {
      const int fd = ::accept(listen_fd.get(), nullptr, nullptr);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (stopping.load()) break;
        // Out of descriptors or similar: wait a little rather than spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      std::lock_guard lock(mutex);
      if (stopping.load()) {
        ::close(fd);
        break;
      }
      reap_finished();
      ConnectionRecord& record = connections.emplace_back();
      record.fd = SocketFd(fd);
      try {
        record.thread = std::thread([this, &record] {
          SocketConnection connection(record.fd.get(), stopping);
          handler(connection);
          // Tell the peer at once that the exchange is over; the fd closes when reaped.
          ::shutdown(record.fd.get(), SHUT_RDWR);
          record.done.store(true);
        });
      } catch (const std::system_error&) {
        connections.pop_back();  // no thread to spare: drop this connection
      }
    }
  }

  // Joins the threads whose handler has returned; called with `mutex` held.
  void reap_finished() {
    for (auto it = connections.begin(); it != connections.end();) {
      if (it->done.load()) {
        it->thread.join();
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
  }
};

LoopbackServer::LoopbackServer(Handler handler, std::uint16_t port) : impl_(new Impl) {
  impl_->handler = std::move(handler);
  impl_->listen_fd = SocketFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!impl_->listen_fd.valid()) {
    impl_->error = std::string("socket: ") + std::strerror(errno);
    return;
  }
  const int yes = 1;
  ::setsockopt(impl_->listen_fd.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(impl_->listen_fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
      0) {
    impl_->error = std::string("bind: ") + std::strerror(errno);
    impl_->listen_fd.reset();
    return;
  }
  if (::listen(impl_->listen_fd.get(), 128) != 0) {
    impl_->error = std::string("listen: ") + std::strerror(errno);
    impl_->listen_fd.reset();
    return;
  }
  socklen_t length = sizeof address;
  ::getsockname(impl_->listen_fd.get(), reinterpret_cast<sockaddr*>(&address), &length);
  impl_->port = ntohs(address.sin_port);
  impl_->accept_thread = std::thread([impl = impl_.get()] { impl->accept_loop(); });
}

LoopbackServer::~LoopbackServer() {
  impl_->stopping.store(true);
  if (impl_->listen_fd.valid()) {
    // Wakes the blocked accept() on Linux.
    ::shutdown(impl_->listen_fd.get(), SHUT_RDWR);
  }
  if (impl_->accept_thread.joinable()) impl_->accept_thread.join();
  std::list<ConnectionRecord> remaining;
  {
    std::lock_guard lock(impl_->mutex);
    for (ConnectionRecord& record : impl_->connections) {
      ::shutdown(record.fd.get(), SHUT_RDWR);
    }
    remaining.splice(remaining.end(), impl_->connections);
  }
  for (ConnectionRecord& record : remaining) {
    record.thread.join();
  }
}

bool LoopbackServer::listening() const { return impl_->listen_fd.valid(); }

std::string LoopbackServer::error() const { return impl_->error; }

std::uint16_t LoopbackServer::port() const { return impl_->port; }

}  // namespace torvane::tools
