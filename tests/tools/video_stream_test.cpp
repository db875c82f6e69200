// SPDX-License-Identifier: MIT
#include "tools/video_stream.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tools/demo_video_bytes.h"

namespace torvane::tools {
namespace {

// Checks what is written against the head and the deterministic bytes as it arrives, keeping
// nothing of it; goes away (write fails) or has the server stop after some writes.
class CheckingConnection final : public Connection {
 public:
  CheckingConnection(std::string head, std::uint64_t seed, std::uint64_t first)
      : head_(std::move(head)), seed_(seed), first_(first) {}

  std::optional<std::string> read_request() override { return std::nullopt; }
  bool write(std::string_view bytes) override {
    ++writes;
    largest_write = std::max(largest_write, bytes.size());
    if (writes > fail_after) return false;
    if (writes == stop_after) stopping_ = true;
    for (const char c : bytes) {
      const bool expected = received < head_.size()
                                ? c == head_[static_cast<std::size_t>(received)]
                                : static_cast<unsigned char>(c) ==
                                      demo_video_byte(seed_, first_ + received - head_.size());
      if (!expected) ++wrong_bytes;
      ++received;
    }
    return true;
  }
  bool stopping() const override { return stopping_; }

  std::uint64_t body_received() const {
    return received - std::min<std::uint64_t>(received, head_.size());
  }

  int fail_after = 1 << 30;  // writes that succeed before the peer "goes"
  int stop_after = 1 << 30;  // the server stops at this write
  int writes = 0;
  std::size_t largest_write = 0;
  std::uint64_t received = 0;
  std::uint64_t wrong_bytes = 0;

 private:
  std::string head_;
  std::uint64_t seed_;
  std::uint64_t first_;
  bool stopping_ = false;
};

constexpr std::uint64_t kSeed = 0x5EED;

TEST(VideoStream, StreamsABigBodyInSmallPiecesThatHoldTheRightBytes) {
  constexpr std::uint64_t kBig = std::uint64_t{64} << 20;
  const std::string head = "HTTP/1.1 206 Partial Content\r\n\r\n";
  const struct {
    std::uint64_t size;
    std::uint64_t first;
    std::uint64_t length;
  } cases[] = {{kBig, 0, kBig},
               {kVideoPieceBytes * 3 + 7, 12345, kVideoPieceBytes * 3 + 7 - 12345},
               {kBig, kBig - 3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " from " + std::to_string(c.first));
    CheckingConnection connection(head, kSeed, c.first);
    stream_video(connection, head, {VideoContent::generated(kSeed, c.size), c.first, c.length}, {});
    EXPECT_EQ(connection.body_received(), c.length);
    EXPECT_EQ(connection.wrong_bytes, 0u);
    // The body is never gathered in memory: no write is larger than the head and one piece.
    EXPECT_LE(connection.largest_write, head.size() + kVideoPieceBytes);
  }
}

TEST(VideoStream, FaultsSendPartOfTheBody) {
  constexpr std::uint64_t kLength = 10000;
  const struct {
    VideoFault fault;
    std::uint64_t sent;
  } cases[] = {
      {VideoFault::none, kLength},
      {VideoFault::ignore_range, kLength},  // decided before the stream: it sends all it is given
      {VideoFault::cut, kLength / 2},
      {VideoFault::short_body, kLength - 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(video_fault_name(c.fault));
    CheckingConnection connection("", kSeed, 0);
    stream_video(connection, "", {VideoContent::generated(kSeed, kLength), 0, kLength},
                 {0, c.fault});
    EXPECT_EQ(connection.body_received(), c.sent);
    EXPECT_EQ(connection.wrong_bytes, 0u);
  }
}

TEST(VideoStream, EndsWhenThePeerGoesOrTheServerStops) {
  constexpr std::uint64_t kLength = 1 << 20;
  const struct {
    const char* name;
    VideoStreamOptions options;
    int fail_after;
    int stop_after;
    int writes;  // writes attempted before the stream ends
  } cases[] = {
      {"peer gone", {}, 2, 1 << 30, 3},
      {"stop while paced", {1, VideoFault::none}, 1 << 30, 1, 1},
      {"stop while stalled", {0, VideoFault::stall}, 1 << 30, 3, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CheckingConnection connection("", kSeed, 0);
    connection.fail_after = c.fail_after;
    connection.stop_after = c.stop_after;
    // A stream that ignored either would run for days (one byte a second) or forever (stall).
    stream_video(connection, "", {VideoContent::generated(kSeed, kLength), 0, kLength}, c.options);
    EXPECT_EQ(connection.writes, c.writes);
  }
}

}  // namespace
}  // namespace torvane::tools
