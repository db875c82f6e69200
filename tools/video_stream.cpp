// SPDX-License-Identifier: MIT
#include "tools/video_stream.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "tools/demo_video_bytes.h"

namespace torvane::tools {
namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks at whether the server is stopping.
constexpr std::chrono::milliseconds kStopPoll{20};

// Both lookups below walk this table; a fault missing from it would parse as nothing and print as
// "none".
constexpr std::array<std::pair<VideoFault, std::string_view>, 6> kFaultNames = {{
    {VideoFault::none, "none"},
    {VideoFault::cut, "cut"},
    {VideoFault::ignore_range, "ignore-range"},
    {VideoFault::stall, "stall"},
    {VideoFault::short_body, "short-body"},
    {VideoFault::hang, "hang"},
}};

// Waits until `deadline`; false when the server started stopping meanwhile.
bool wait_until(const Connection& connection, Clock::time_point deadline) {
  // Sleeps at most kStopPoll at a time, so a stop is noticed within about 20 ms even during a long
  // wait.
  while (!connection.stopping()) {
    const auto now = Clock::now();
    if (now >= deadline) return true;
    std::this_thread::sleep_for(std::min<Clock::duration>(deadline - now, kStopPoll));
  }
  return false;
}

// How many body bytes to send before the fault shows.
std::uint64_t bytes_before_fault(VideoFault fault, std::uint64_t length) {
  switch (fault) {
    case VideoFault::cut:
    case VideoFault::stall:
      return length / 2;
    case VideoFault::short_body:
      // E.g. 3000 bytes leave out 1024 and send 1976; 10 bytes leave out 5 and send 5.
      return length - short_body_shortfall(length);
    case VideoFault::none:
    case VideoFault::ignore_range:
    case VideoFault::hang:
      break;
  }
  return length;
}

}  // namespace

// size_ is read before the move, because the moved-from string need not hold the bytes any more.
VideoContent VideoContent::fixed(std::string bytes) {
  VideoContent content;
  content.size_ = bytes.size();
  content.fixed_ = std::move(bytes);
  return content;
}

VideoContent VideoContent::generated(std::uint64_t seed, std::uint64_t size) {
  VideoContent content;
  content.generated_ = true;
  content.seed_ = seed;
  content.size_ = size;
  return content;
}

void VideoContent::copy(std::uint64_t offset, char* out, std::size_t count) const {
  if (generated_) {
    // Passes the seed and the absolute offset, so any range is produced on its own without the
    // whole video in memory.
    fill_demo_video_bytes(seed_, offset, out, count);
  } else {
    std::copy_n(fixed_.data() + offset, count, out);
  }
}

std::optional<VideoFault> parse_video_fault(std::string_view name) {
  for (const auto& [fault, fault_name] : kFaultNames) {
    if (fault_name == name) return fault;
  }
  return std::nullopt;
}

std::string_view video_fault_name(VideoFault fault) {
  for (const auto& [each, name] : kFaultNames) {
    if (each == fault) return name;
  }
  return "none";
}

std::uint64_t short_body_shortfall(std::uint64_t length) {
  // Half of a small body, rounded up: 1 byte gives 1, so nothing of it is sent; 0 gives 0.
  return std::min<std::uint64_t>(1024, (length + 1) / 2);
}

void stream_video(Connection& connection, std::string head, const VideoBody& body,
                  const VideoStreamOptions& options) {
  // A hang sends not even the head; the handler only waits for the stop.
  if (options.fault == VideoFault::hang) {
    while (!connection.stopping()) std::this_thread::sleep_for(kStopPoll);
    return;
  }
  const std::uint64_t to_send = bytes_before_fault(options.fault, body.length);
  // A paced stream goes in pieces of about a twentieth of a second, so its pace stays even.
  std::size_t piece_size = kVideoPieceBytes;
  if (options.bytes_per_second > 0) {
    // E.g. 100000 bytes per second give pieces of 5000; 10 give 0, raised to 1; 10000000 give
    // 500000, cut to kVideoPieceBytes.
    piece_size = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(options.bytes_per_second / 20, 1, kVideoPieceBytes));
  }
  // The head goes out with the first piece: two small writes would meet the peer's delayed
  // acknowledgement and cost a pause.
  std::vector<char> buffer(head.begin(), head.end());
  const auto started = Clock::now();
  std::uint64_t sent = 0;
  // The do-while sends the head even when the body is empty and count is 0.
  do {
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(piece_size, to_send - sent));
    const std::size_t head_size = buffer.size();
    buffer.resize(head_size + count);
    body.content.copy(body.first + sent, buffer.data() + head_size, count);
    // Each later piece waits until its first byte is due: at 100000 bytes per second, with 5000
    // bytes sent, that is 50 ms after the start; the first piece goes at once.
    if (options.bytes_per_second > 0 && sent > 0) {
      const auto due =
          started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                        static_cast<double>(sent) / static_cast<double>(options.bytes_per_second)));
      if (!wait_until(connection, due)) return;
    }
    if (!connection.write(std::string_view(buffer.data(), buffer.size()))) return;
    sent += count;
    // Clearing keeps the capacity, so later pieces reuse the same memory.
    buffer.clear();
  } while (sent < to_send);
  // A stall keeps the connection open after its half until the server stops.
  if (options.fault == VideoFault::stall) {
    while (!connection.stopping()) std::this_thread::sleep_for(kStopPoll);
  }
}

}  // namespace torvane::tools
