// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "runtime/com_init.h"
#include "text/codepage.h"
#include "text/regex_object.h"
#include "text/unescape_unicode.h"

namespace torvane::text {
namespace {

// Every thread converts, matches and decodes at once; each keeps its own converters and its
// own init counter, so results stay right and the counters stay balanced.
TEST(TextThreads, ConversionsRegexAndDecodingRunConcurrently) {
  constexpr int kThreads = 4;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&failures, t] {
      for (int i = 0; i < 200; ++i) {
        const std::string id = std::to_string(100000 + t * 1000 + i);
        RegexObject regex;
        if (runtime::com_init_depth() != 1 || !regex.execute("[1-9][0-9]{5,}", "course/" + id) ||
            regex.match_text(1) != id) {
          ++failures;
        }
        if (unescape_unicode("\\u7B2C" + id) != "\xB5\xDA" + id) {
          ++failures;
        }
        if (utf8_to_ansi("\xE4\xB8\xAD" + id) != "\xD6\xD0" + id) {
          ++failures;
        }
      }
      if (runtime::com_init_depth() != 0) {
        ++failures;
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(failures.load(), 0);
}

TEST(TextThreads, InitCounterIsPerThread) {
  const int before = runtime::com_init_depth();
  runtime::ComInit held;
  int seen_in_other_thread = -1;
  std::thread([&seen_in_other_thread] { seen_in_other_thread = runtime::com_init_depth(); }).join();
  EXPECT_EQ(seen_in_other_thread, 0);
  EXPECT_EQ(runtime::com_init_depth(), before + 1);
}

}  // namespace
}  // namespace torvane::text
