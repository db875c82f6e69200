// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/loopback_server.h"

namespace torvane::tools {

// The bytes of one video file: the few fixed bytes of the default fake video, or `size` bytes
// of the deterministic function in tools/demo_video_bytes.h. Never held whole when generated.
class VideoContent {
 public:
  static VideoContent fixed(std::string bytes);
  static VideoContent generated(std::uint64_t seed, std::uint64_t size);

  std::uint64_t size() const { return size_; }
  // Writes the `count` bytes from `offset` to `out`; the range lies within the content.
  void copy(std::uint64_t offset, char* out, std::size_t count) const;

 private:
  bool generated_ = false;
  std::string fixed_;
  std::uint64_t seed_ = 0;
  std::uint64_t size_ = 0;
};

// The part of a video an answer carries: `length` bytes from `first`.
struct VideoBody {
  VideoContent content;
  std::uint64_t first = 0;
  std::uint64_t length = 0;
};

// How the platform misbehaves on a video request, for the client's tests.
enum class VideoFault {
  none,
  cut,           // closes the connection after about half the body
  ignore_range,  // answers 200 with the whole body whatever the Range header asks
  stall,         // sends about half the body, then nothing until the server stops
  short_body,    // closes the connection a few bytes before the announced length
  hang,          // takes the request and answers nothing until the server stops
};

std::optional<VideoFault> parse_video_fault(std::string_view name);  // "cut", "ignore-range", ...
std::string_view video_fault_name(VideoFault fault);

// The bytes a short body leaves out of a body of `length` bytes: 1 KiB, or half a smaller body.
std::uint64_t short_body_shortfall(std::uint64_t length);

// The largest piece of body held in memory at once, per connection.
inline constexpr std::size_t kVideoPieceBytes = 64 * 1024;

struct VideoStreamOptions {
  std::uint64_t bytes_per_second = 0;   // 0: as fast as the connection takes them
  VideoFault fault = VideoFault::none;  // cut, stall or short_body; the others send all
};

// Writes the response head and then the body in pieces of at most kVideoPieceBytes, paced and
// misbehaving as `options` say. Stops early when the peer goes or the server stops.
void stream_video(Connection& connection, std::string head, const VideoBody& body,
                  const VideoStreamOptions& options);

}  // namespace torvane::tools
