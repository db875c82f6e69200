// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace torvane::cli {

// A text file's content as UTF-8, or why it is not text the program can read.
struct InputText {
  std::string utf8;
  int error_line = 0;  // from 1; 0 when the text was read
  std::string error;
};

// Reads a text file's bytes as UTF-8. A UTF-8 byte-order mark is dropped, and UTF-16 with its
// byte-order mark (what Windows editors save as "Unicode") is converted. Anything else must be
// UTF-8 already: text in another character set (GBK, say) is refused rather than guessed at, as
// is a zero byte, naming the line where the trouble starts.
InputText decode_input_text(std::string_view bytes);

}  // namespace torvane::cli
