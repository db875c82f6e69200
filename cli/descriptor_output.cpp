// SPDX-License-Identifier: MIT
#include "cli/descriptor_output.h"

#include <unistd.h>

#include <cerrno>

namespace torvane::cli {

DescriptorOutput::DescriptorOutput(int descriptor) : descriptor_(descriptor) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorOutput::~DescriptorOutput() { write_buffer(); }

bool DescriptorOutput::write_buffer() {
  const char* next = pbase();
  const char* const end = pptr();
  // After a failure nothing more is written: the output is lost either way, and a closed pipe
  // would only fail again.
  while (error_number_ == 0 && next < end) {
    const ssize_t written = ::write(descriptor_, next, static_cast<std::size_t>(end - next));
    if (written < 0) {
      if (errno == EINTR) continue;
      error_number_ = errno;
    } else if (written == 0) {
      error_number_ = EIO;  // no progress: stop rather than spin
    } else {
      next += written;
    }
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_number_ == 0;
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
  if (!write_buffer()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int DescriptorOutput::sync() { return write_buffer() ? 0 : -1; }

}  // namespace torvane::cli
