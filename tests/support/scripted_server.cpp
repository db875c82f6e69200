// SPDX-License-Identifier: MIT
#include "tests/support/scripted_server.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace torvane::testing {
namespace {

// Sleeps up to `duration`, returning early once the server stops.
void wait_unless_stopping(const tools::Connection& connection, std::chrono::milliseconds duration) {
  // Polls every 5 ms, so a stop is noticed within about that long. A zero duration returns without
  // sleeping.
  const auto end = std::chrono::steady_clock::now() + duration;
  while (!connection.stopping() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

// server_ is the last member initialised, so script_, mutex_ and requests_ exist before the
// handler that uses them can run.
ScriptedServer::ScriptedServer(Script script)
    : script_(std::move(script)),
      server_([this](tools::Connection& connection) { serve(connection); }) {}

ScriptedServer::ScriptedServer(ScriptedReply reply)
    : ScriptedServer([reply](const std::string&, std::size_t) { return reply; }) {}

ScriptedServer::ScriptedServer(std::vector<ScriptedReply> replies)
    : ScriptedServer([replies](const std::string&, std::size_t index) {
        // The index is clamped to the last reply: with three replies, connection 5 gets
        // replies[2]. An empty list gives a default reply, which writes nothing.
        return replies.empty() ? ScriptedReply{} : replies[std::min(index, replies.size() - 1)];
      }) {}

std::string ScriptedServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port()) + std::string(path);
}

// Returned as a copy taken under the lock, because handler threads may append while a test reads.
std::vector<std::string> ScriptedServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::string ScriptedServer::last_request() const {
  std::lock_guard lock(mutex_);
  return requests_.empty() ? std::string() : requests_.back();
}

// Each connection is numbered in arrival order under the lock before its script runs. The script
// itself runs outside the lock. The reply then goes out in a fixed order: bytes, filler, trickle,
// then the stall. A stop or a failed write ends it at any point.
void ScriptedServer::serve(tools::Connection& connection) {
  auto request = connection.read_request();
  // A connection that yields no request is neither recorded nor given an index.
  if (!request) return;
  std::size_t index = 0;
  {
    std::lock_guard lock(mutex_);
    index = requests_.size();
    requests_.push_back(*request);
  }
  const ScriptedReply reply = script_(*request, index);
  wait_unless_stopping(connection, reply.delay_before);
  if (connection.stopping() || !connection.write(reply.bytes)) return;
  // Filler of 150000 bytes goes out as 65536, 65536 and then 18928.
  const std::string chunk(64 * 1024, 'x');
  for (std::size_t left = reply.filler_bytes; left > 0 && !connection.stopping();) {
    const std::size_t n = std::min(left, chunk.size());
    if (!connection.write(std::string_view(chunk).substr(0, n))) return;
    left -= n;
  }
  for (const char byte : reply.trickle) {
    // The pause comes before each trickled byte, so the first byte also waits trickle_every.
    wait_unless_stopping(connection, reply.trickle_every);
    if (connection.stopping() || !connection.write(std::string_view(&byte, 1))) return;
  }
  wait_unless_stopping(connection, reply.stall_after);
}

// Walks the head one CRLF-ended line at a time. Lines that start exactly with "Host: " or
// "Connection: " (case-sensitive) are dropped. A final piece without CRLF is taken to the end.
std::string without_service_lines(const std::string& request) {
  std::string out;
  std::size_t at = 0;
  while (at < request.size()) {
    const std::size_t end = request.find("\r\n", at);
    const std::size_t next = end == std::string::npos ? request.size() : end + 2;
    const std::string_view line(request.data() + at, next - at);
    if (!line.starts_with("Host: ") && !line.starts_with("Connection: ")) out += line;
    if (line == "\r\n") {
      // Everything after the blank line is copied without inspection, so body lines that look like
      // headers stay.
      out.append(request, next);  // the body
      break;
    }
    at = next;
  }
  return out;
}

std::string http_response(std::string_view status_line, std::string_view headers,
                          std::string_view body) {
  std::string out(status_line);
  out += "\r\n";
  out += headers;
  // Each header in `headers` must already end in CRLF, since Content-Length follows directly. Its
  // value is body.size() in bytes.
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  // The server closes each connection after one answer and says so; a client that kept the
  // connection for its next request (a redirect's next hop) would find it gone.
  out += "Connection: close\r\n\r\n";
  out += body;
  return out;
}

}  // namespace torvane::testing
