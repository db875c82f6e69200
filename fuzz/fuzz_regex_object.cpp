// SPDX-License-Identifier: MIT
// Runs the system's two patterns over arbitrary subjects with every option combination.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/com_init.h"
#include "text/regex_object.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) {
    return 0;
  }
  // The low four bits of the first byte feed the four options of execute, so sixteen byte values
  // reach every combination; the rest of the input is the subject.
  const std::uint8_t flags = data[0];
  const std::string_view subject(reinterpret_cast<const char*>(data) + 1, size - 1);
  const int depth = torvane::runtime::com_init_depth();
  {
    torvane::text::RegexObject regex;
    for (const std::string_view pattern : {std::string_view("[1-9][0-9]{5,}"),
                                           std::string_view("<meta.+?charset=[^\\w]?([-\\w]+)")}) {
      if (!regex.execute(pattern, subject, flags & 1, flags & 2, flags & 4, flags & 8)) {
        std::abort();  // both patterns compile, so the engine always runs
      }
      const long count = regex.match_count();
      // The index runs two past the count, so the accessors also meet indices that name no match.
      for (long n = 0; n <= count + 1; ++n) {
        (void)regex.match_text(n);
        (void)regex.submatch_text(n, 1);
      }
      (void)regex.submatch_count();
      (void)regex.replace_matches("[$1$&]");
    }
  }
  // The regex object lived only in the block above, so its destructor has already run; the depth
  // must read as it did before.
  if (torvane::runtime::com_init_depth() != depth) {
    std::abort();
  }
  return 0;
}
