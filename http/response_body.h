// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_types.h"

namespace torvane::http {

// The body of one answer as it arrives. It is kept in blocks that never move once written, so
// a large body is not copied while it grows, and it is handed on block by block, each block
// freed as soon as it has been used, so a body never exists twice over in full.
class ResponseBody {
 public:
  // The size the answer announced, so a body of known size can fit one block.
  void expect(std::uint64_t announced_size);
  // Room for up to `wanted` more bytes (fewer when the current block ends first); `commit` says
  // how many were written there.
  std::span<std::uint8_t> room(std::size_t wanted);
  void commit(std::size_t written);

  std::size_t size() const { return size_; }
  // The first bytes of the body, at most `n` of them, where `n` is small (a few kilobytes).
  std::string_view head(std::size_t n) const;

  // The body up to its first zero byte as text; the body is empty afterwards.
  text::Text take_text();
  // The whole body as bytes; the body is empty afterwards.
  text::Bytes take_bytes();
  // Hands every block to `use` in order, freeing each once used; the body is empty afterwards.
  template <typename Use>
  void drain(Use use) {
    for (std::string& block : blocks_) {
      use(std::string_view(block));
      std::string().swap(block);
    }
    clear();
  }
  // Hands on, as `drain` does, every block before the one being filled that was not handed on
  // yet. `size` still counts them; `head` and the taking calls no longer see them.
  template <typename Use>
  void drain_filled(Use use) {
    for (; handed_on_ + 1 < blocks_.size(); ++handed_on_) {
      use(std::string_view(blocks_[handed_on_]));
      std::string().swap(blocks_[handed_on_]);
    }
  }

 private:
  void clear();

  std::vector<std::string> blocks_;  // each filled to its reserved size before the next begins
  std::size_t size_ = 0;
  std::size_t first_block_ = 0;
  std::size_t offered_ = 0;    // the room last given
  std::size_t handed_on_ = 0;  // blocks already given to `drain_filled`
};

}  // namespace torvane::http
