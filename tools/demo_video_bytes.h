// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The bytes of the demo platform's sized videos (--video-size): a cheap function of the video's
// course, lesson, kind and offset, so a test can check any byte range of a download without the
// server. Header-only, so the client's tests can use it without linking the demo platform.
namespace torvane::tools {

// The seed of one video, from its address path /video/<course>/<lesson>/<kind>.<ext>; `kind` is
// the file name stem ("flv-hd", ..., "mp4-shd").
inline std::uint64_t demo_video_seed(std::string_view course_id, std::int64_t lesson_id,
                                     std::string_view kind) {
  const std::string path =
      std::string(course_id) + "/" + std::to_string(lesson_id) + "/" + std::string(kind);
  std::uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
  for (const char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ull;
  }
  return hash;
}

// Eight bytes of the video: those at offsets 8*index to 8*index+7, lowest byte first.
constexpr std::uint64_t demo_video_word(std::uint64_t seed, std::uint64_t index) {
  std::uint64_t z = seed + (index + 1) * 0x9E3779B97F4A7C15ull;  // splitmix64
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The byte at `offset`.
constexpr unsigned char demo_video_byte(std::uint64_t seed, std::uint64_t offset) {
  return static_cast<unsigned char>(demo_video_word(seed, offset / 8) >> (8 * (offset % 8)));
}

// Writes the `count` bytes from `offset` to `out`.
inline void fill_demo_video_bytes(std::uint64_t seed, std::uint64_t offset, char* out,
                                  std::size_t count) {
  std::size_t i = 0;
  while (i < count) {
    const std::uint64_t at = offset + i;
    std::uint64_t word = demo_video_word(seed, at / 8) >> (8 * (at % 8));
    for (std::uint64_t k = at % 8; k < 8 && i < count; ++k, ++i) {
      out[i] = static_cast<char>(static_cast<unsigned char>(word));
      word >>= 8;
    }
  }
}

// The `count` bytes from `offset`, as a string.
inline std::string demo_video_bytes(std::uint64_t seed, std::uint64_t offset, std::size_t count) {
  std::string out(count, '\0');
  fill_demo_video_bytes(seed, offset, out.data(), count);
  return out;
}

}  // namespace torvane::tools
