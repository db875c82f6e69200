// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <streambuf>

namespace torvane::cli {

// A buffered stream over a file descriptor (standard output) that remembers why a write
// failed, which std::cout cannot say: a full disk deserves a message, a closed pipe does not.
class DescriptorOutput final : public std::streambuf {
 public:
  explicit DescriptorOutput(int descriptor);
  ~DescriptorOutput() override;
  DescriptorOutput(const DescriptorOutput&) = delete;
  DescriptorOutput& operator=(const DescriptorOutput&) = delete;

  // errno of the first write that failed; 0 while all went well.
  int error_number() const { return error_number_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool write_buffer();

  int descriptor_;
  int error_number_ = 0;
  std::array<char, 64 * 1024> buffer_{};
};

}  // namespace torvane::cli
