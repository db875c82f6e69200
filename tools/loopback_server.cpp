// SPDX-License-Identifier: MIT
#include "tools/loopback_server.h"

#include <atomic>
#include <chrono>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "tools/socket.h"

namespace torvane::tools {
namespace {

// A head above 1 MiB, or a Content-Length above 64 MiB, ends the read with nothing.
constexpr std::size_t kMaxHeadBytes = 1 << 20;
constexpr std::size_t kMaxBodyBytes = 64u << 20;

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The value of the Content-Length line of a request head; 0 when absent, nothing when invalid.
std::optional<std::size_t> content_length(std::string_view head) {
  // The name starts with CR LF, so it only matches at the start of a header line, never on the
  // request line. The head's bytes are lowered before comparing, and only the first such line is
  // used.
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
      // The check runs after each digit, which keeps `value` from overflowing on a long digit
      // string. Text after the digits is ignored.
      if (value > kMaxBodyBytes) return std::nullopt;
      any = true;
      ++p;
    }
    if (!any) return std::nullopt;
    return value;
  }
  return 0;
}

// The connection borrows the socket and the stop flag. Both belong to the server's records, which
// outlive the handler call.
class SocketConnection final : public Connection {
 public:
  SocketConnection(const Socket& socket, const std::atomic<bool>& stopping)
      : socket_(socket), stopping_(stopping) {}

  // This waits for CR LF CR LF only; a head ended by a bare LF LF is never completed. Bytes after
  // this request stay in pending_ for the next call. Because the size check runs before each fill,
  // pending_ can exceed the cap by up to one buffer.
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

  // The loop sends until every byte has gone; zero or an error gives false.
  bool write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const std::ptrdiff_t sent = send_some(socket_, bytes.data(), bytes.size());
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  bool stopping() const override { return stopping_.load(); }

 private:
  // Returns false on end of stream or a receive error, which read_request passes on as nothing.
  bool fill() {
    char buffer[16384];
    const std::ptrdiff_t got = receive_some(socket_, buffer, sizeof buffer);
    if (got <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  const Socket& socket_;
  const std::atomic<bool>& stopping_;
  std::string pending_;
};

}  // namespace

// One accepted connection and the thread that serves it. The socket stays open until the
// record is destroyed after the join, so a shutdown from another thread never hits a reused
// handle.
struct ConnectionRecord {
  // `done` is set by the serving thread after its handler returns; reap_finished only joins
  // records that have it set.
  Socket socket;
  std::thread thread;
  std::atomic<bool> done{false};
};

struct LoopbackServer::Impl {
  SocketLibrary sockets;
  Handler handler;
  Socket listener;
  std::uint16_t port = 0;
  std::string error;
  std::atomic<bool> stopping{false};
  std::mutex mutex;  // guards `connections`
  // A std::list keeps each record at a fixed address while others are added or erased, because
  // each serving thread holds a reference to its own record.
  std::list<ConnectionRecord> connections;
  std::thread accept_thread;

  void accept_loop() {
    while (!stopping.load()) {
      AcceptFailure failure = AcceptFailure::kNone;
      Socket accepted = accept_connection(listener, failure);
      if (!accepted.valid()) {
        // When accept fails, the loop stops if the failure was kStopped or stopping is set; any
        // other failure is retried.
        if (failure == AcceptFailure::kStopped || stopping.load()) break;
        // Out of descriptors or similar: wait a little rather than spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      // The lock is held while the record and its thread are created. Finished threads are joined
      // only here, when a new connection arrives, or in the destructor.
      std::lock_guard lock(mutex);
      // stopping is checked again under the lock, so a connection accepted after shutdown began is
      // dropped rather than served.
      if (stopping.load()) break;
      reap_finished();
      ConnectionRecord& record = connections.emplace_back();
      record.socket = std::move(accepted);
      try {
        // The reference to `record` stays valid, because a record is erased only after its thread
        // is joined.
        record.thread = std::thread([this, &record] {
          SocketConnection connection(record.socket, stopping);
          handler(connection);
          // Tell the peer at once that the exchange is over; the socket closes when reaped.
          shut_down(record.socket);
          record.done.store(true);
        });
      } catch (const std::system_error&) {
        // The std::thread constructor throws std::system_error when it cannot start a thread; the
        // record is removed, and the accepted socket with it.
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

// When the socket library or the listen call fails, `error` is kept, no accept thread starts,
// listening() is false and port() stays 0.
LoopbackServer::LoopbackServer(Handler handler, std::uint16_t port) : impl_(new Impl) {
  impl_->handler = std::move(handler);
  if (!impl_->sockets.started()) {
    impl_->error = impl_->sockets.error();
    return;
  }
  impl_->listener = listen_on_loopback(port, impl_->error);
  if (!impl_->listener.valid()) return;
  impl_->port = local_port(impl_->listener);
  // The thread holds a raw Impl pointer; the destructor joins it before impl_ is released.
  impl_->accept_thread = std::thread([impl = impl_.get()] { impl->accept_loop(); });
}

// Order is required: set stopping, wake and join the accept thread so no record is added, then
// shut down every socket to unblock handlers stuck in receive. Finally, join their threads outside
// the lock, and the sockets close when `remaining` is destroyed.
LoopbackServer::~LoopbackServer() {
  impl_->stopping.store(true);
  if (impl_->accept_thread.joinable()) {
    wake_accept(impl_->listener);
    impl_->accept_thread.join();
  }
  std::list<ConnectionRecord> remaining;
  {
    std::lock_guard lock(impl_->mutex);
    for (ConnectionRecord& record : impl_->connections) {
      shut_down(record.socket);
    }
    remaining.splice(remaining.end(), impl_->connections);
  }
  for (ConnectionRecord& record : remaining) {
    record.thread.join();
  }
}

bool LoopbackServer::listening() const { return impl_->listener.valid(); }

std::string LoopbackServer::error() const { return impl_->error; }

std::uint16_t LoopbackServer::port() const { return impl_->port; }

}  // namespace torvane::tools
