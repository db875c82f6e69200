// SPDX-License-Identifier: MIT
#include "text/gbk_text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace torvane::text {

namespace {

constexpr std::size_t npos = std::string_view::npos;

unsigned char byte_at(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]);
}

unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// The first occurrence of `needle` (not empty) in `hay` at or after `pos`, or npos: memchr finds
// each candidate for the first byte and memcmp checks the rest (not every C library has
// memmem). Every candidate checked adds the needle's length to `work`, so a caller can stop
// before many near misses turn the scan quadratic.
std::size_t find_bytes(std::string_view hay, std::size_t pos, std::string_view needle,
                       std::size_t& work, std::size_t work_limit) {
  const std::size_t m = needle.size();
  while (pos + m <= hay.size() && work <= work_limit) {
    const void* first = std::memchr(hay.data() + pos, needle[0], hay.size() - m + 1 - pos);
    if (first == nullptr) {
      return npos;
    }
    const std::size_t c = static_cast<std::size_t>(static_cast<const char*>(first) - hay.data());
    work += m;
    if (std::memcmp(hay.data() + c + 1, needle.data() + 1, m - 1) == 0) {
      return c;
    }
    pos = c + 1;
  }
  return npos;
}

// True when `pos` starts a character, counting characters from `known`, a position already
// known to start one. Any byte below 0x80 ends a character (as a single byte or as a trail), so
// only the run of high bytes right before `pos` decides: an even run means `pos` starts one.
bool starts_character(std::string_view hay, std::size_t known, std::size_t pos) {
  std::size_t k = pos;
  while (k > known && byte_at(hay, k - 1) >= 0x80) {
    --k;
  }
  return (pos - k) % 2 == 0;
}

// Finds a needle in GBK text, left to right. Candidates come from a byte search (or a folding KMP
// scan when case is ignored); only candidates are checked for a character boundary, and the last
// known boundary moves forward, so no byte is looked at more than a bounded number of times.
class GbkFinder {
 public:
  GbkFinder(std::string_view needle, bool ignore_case)
      : needle_(needle), ignore_case_(ignore_case) {}

  // First match at or after `from`, counting characters from `from`; npos when none.
  std::size_t find(std::string_view hay, std::size_t from) {
    if (needle_.empty() || from > hay.size() || needle_.size() > hay.size() - from) {
      return npos;
    }
    if (ignore_case_) {
      return find_kmp(hay, from, from);
    }
    std::size_t boundary = from;
    std::size_t pos = from;
    // Many near misses of a long needle would make the byte search quadratic; KMP stays linear.
    const std::size_t work_limit = hay.size() - from + 4096;
    std::size_t work = 0;
    while (true) {
      const std::size_t c = find_bytes(hay, pos, needle_, work, work_limit);
      if (c == npos) {
        return work > work_limit ? find_kmp(hay, pos, boundary) : npos;
      }
      if (starts_character(hay, boundary, c)) {
        return c;
      }
      boundary = c + 1;  // c was a trail byte, so the next byte starts a character
      pos = c + 1;
    }
  }

 private:
  bool same(unsigned char a, unsigned char b) const {
    return ignore_case_ ? fold(a) == fold(b) : a == b;
  }

  void build_failure_table() {
    if (!failure_.empty()) {
      return;
    }
    failure_.assign(needle_.size(), 0);
    std::size_t k = 0;
    for (std::size_t i = 1; i < needle_.size(); ++i) {
      while (k > 0 && !same(byte_at(needle_, i), byte_at(needle_, k))) {
        k = failure_[k - 1];
      }
      if (same(byte_at(needle_, i), byte_at(needle_, k))) {
        ++k;
      }
      failure_[i] = k;
    }
  }

  std::size_t find_kmp(std::string_view hay, std::size_t from, std::size_t boundary) {
    build_failure_table();
    const std::size_t m = needle_.size();
    std::size_t k = 0;
    for (std::size_t i = from; i < hay.size(); ++i) {
      while (k > 0 && !same(byte_at(hay, i), byte_at(needle_, k))) {
        k = failure_[k - 1];
      }
      if (same(byte_at(hay, i), byte_at(needle_, k))) {
        ++k;
      }
      if (k == m) {
        const std::size_t c = i + 1 - m;
        if (starts_character(hay, boundary, c)) {
          return c;
        }
        boundary = c + 1;
        k = failure_[k - 1];
      }
    }
    return npos;
  }

  std::string_view needle_;
  bool ignore_case_;
  std::vector<std::size_t> failure_;
};

std::size_t clamp_length(long length, std::size_t limit) {
  if (length <= 0) {
    return 0;
  }
  return static_cast<unsigned long>(length) < limit ? static_cast<std::size_t>(length) : limit;
}

}  // namespace

long find_text(std::string_view haystack, std::string_view needle, long start, bool ignore_case) {
  if (start < 1) {
    start = 1;
  }
  if (static_cast<unsigned long>(start) > haystack.size()) {
    return -1;
  }
  GbkFinder finder(needle, ignore_case);
  const std::size_t found = finder.find(haystack, static_cast<std::size_t>(start - 1));
  return found == npos ? -1 : static_cast<long>(found) + 1;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(byte_at(a, i)) != fold(byte_at(b, i))) {
      return false;
    }
  }
  return true;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         equals_ignoring_case(text.substr(0, prefix.size()), prefix);
}

Text replace_all(std::string_view text, std::string_view from, std::string_view to,
                 bool ignore_case) {
  GbkFinder finder(from, ignore_case);
  Text out;
  std::size_t pos = 0;
  std::size_t hit = finder.find(text, pos);
  if (hit == npos) {
    return Text(text);
  }
  out.reserve(text.size());
  while (hit != npos) {
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
    hit = finder.find(text, pos);
  }
  out.append(text.substr(pos));
  return out;
}

std::vector<Text> split_text(std::string_view text, std::string_view separator) {
  std::vector<Text> pieces;
  if (text.empty()) {
    return pieces;
  }
  GbkFinder finder(separator, false);
  std::size_t pos = 0;
  for (std::size_t hit = finder.find(text, pos); hit != npos; hit = finder.find(text, pos)) {
    pieces.emplace_back(text.substr(pos, hit - pos));
    pos = hit + separator.size();
  }
  if (pos < text.size()) {
    pieces.emplace_back(text.substr(pos));
  }
  return pieces;
}

Text trim_spaces(std::string_view text) {
  const std::size_t n = text.size();
  auto full_width_space_at = [&](std::size_t i) {
    return i + 1 < n && byte_at(text, i) == 0xA1 && byte_at(text, i + 1) == 0xA1;
  };
  std::size_t begin = 0;
  while (begin < n) {
    if (text[begin] == ' ') {
      ++begin;
    } else if (full_width_space_at(begin)) {
      begin += 2;
    } else {
      break;
    }
  }
  // A trailing A1 A1 counts only where it is a whole character. Behind the run of high bytes
  // at the end, characters start at even distances from the run's first byte.
  std::size_t end = n;
  std::size_t run_start = npos;
  while (end > begin) {
    if (text[end - 1] == ' ') {
      --end;
      run_start = npos;
    } else if (end - begin >= 2 && byte_at(text, end - 1) == 0xA1 &&
               byte_at(text, end - 2) == 0xA1) {
      if (run_start == npos) {
        run_start = end;
        while (run_start > begin && byte_at(text, run_start - 1) >= 0x80) {
          --run_start;
        }
      }
      if ((end - 2 - run_start) % 2 != 0) {
        break;  // the pair straddles two characters
      }
      end -= 2;
    } else {
      break;
    }
  }
  return Text(text.substr(begin, end - begin));
}

Text left_part(std::string_view text, long length) {
  return Text(text.substr(0, clamp_length(length, text.size())));
}

Text right_part(std::string_view text, long length) {
  const std::size_t count = clamp_length(length, text.size());
  return Text(text.substr(text.size() - count));
}

Text mid_part(std::string_view text, long start, long length) {
  if (start < 1) {
    start = 1;
  }
  if (static_cast<unsigned long>(start) > text.size()) {
    return {};
  }
  const std::size_t from = static_cast<std::size_t>(start - 1);
  return Text(text.substr(from, clamp_length(length, text.size() - from)));
}

}  // namespace torvane::text
