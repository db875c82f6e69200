// SPDX-License-Identifier: MIT
#include "http/response_body.h"

#include <algorithm>

namespace torvane::http {
namespace {

// Blocks grow with the body from the smallest to the largest size. The smallest holds any
// character-set declaration looked for at the start; the largest is what a body may need on
// top of itself while it is handed on.
constexpr std::size_t kSmallestBlock = 64 * 1024;
constexpr std::size_t kLargestBlock = 4 << 20;
// A single block holding far less than it reserved is shrunk before it becomes the text.
constexpr std::size_t kReserveSlack = 64 * 1024;

}  // namespace

void ResponseBody::expect(std::uint64_t announced_size) {
  first_block_ = static_cast<std::size_t>(std::min<std::uint64_t>(announced_size, kLargestBlock));
}

std::span<std::uint8_t> ResponseBody::room(std::size_t wanted) {
  if (blocks_.empty() || blocks_.back().size() == blocks_.back().capacity()) {
    const std::size_t capacity =
        std::clamp(blocks_.empty() ? first_block_ : size_, kSmallestBlock, kLargestBlock);
    blocks_.emplace_back().reserve(capacity);
  }
  std::string& block = blocks_.back();
  const std::size_t used = block.size();
  const std::size_t n = std::min(wanted, block.capacity() - used);
  // Only the bytes about to be written are touched, so an unfilled block costs no memory.
  block.resize(used + n);
  offered_ = n;
  return {reinterpret_cast<std::uint8_t*>(block.data()) + used, n};
}

void ResponseBody::commit(std::size_t written) {
  written = std::min(written, offered_);
  // `room` made the block as long as the room it gave; what was not written comes off again.
  if (!blocks_.empty()) blocks_.back().resize(blocks_.back().size() - (offered_ - written));
  size_ += written;
  offered_ = 0;
}

std::string_view ResponseBody::head(std::size_t n) const {
  if (blocks_.empty()) return {};
  return std::string_view(blocks_.front()).substr(0, n);
}

text::Text ResponseBody::take_text() {
  const std::size_t zero = [this] {
    std::size_t offset = 0;
    for (const std::string& block : blocks_) {
      const std::size_t at = block.find('\0');
      if (at != std::string::npos) return offset + at;
      offset += block.size();
    }
    return offset;
  }();
  text::Text text;
  if (blocks_.size() == 1) {
    // One block becomes the text itself.
    text = std::move(blocks_.front());
    text.resize(zero);
    if (text.capacity() - text.size() > kReserveSlack) text.shrink_to_fit();
  } else {
    text.reserve(zero);
    drain([&text, zero](std::string_view block) {
      text.append(block.substr(0, zero - text.size()));
    });
  }
  clear();
  return text;
}

text::Bytes ResponseBody::take_bytes() {
  text::Bytes bytes;
  bytes.reserve(size_);
  drain(
      [&bytes](std::string_view block) { bytes.insert(bytes.end(), block.begin(), block.end()); });
  return bytes;
}

void ResponseBody::clear() {
  blocks_.clear();
  size_ = 0;
  handed_on_ = 0;
}

}  // namespace torvane::http
