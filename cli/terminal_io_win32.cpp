// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>
#include <array>
#include <cerrno>
#include <cstdio>

#include "cli/descriptor_output.h"
#include "cli/terminal_io.h"

namespace torvane::cli {

namespace {

std::string utf8_from_wide(const wchar_t* text) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string utf8(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(size) - 1);  // the terminating zero
  return utf8;
}

HANDLE stream_handle(StandardStream stream) {
  return ::GetStdHandle(stream == StandardStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// Bytes of a UTF-8 sequence that `lead` starts; 1 for a byte that starts none.
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// Where the last complete UTF-8 character of `bytes` ends: an incomplete sequence at the end
// waits for the rest, which the next write brings.
std::size_t complete_end(const char* bytes, std::size_t size) {
  std::size_t start = size;
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[size - back]);
    if ((byte & 0xC0) != 0x80) {
      start = size - back;
      break;
    }
  }
  if (start == size) return size;
  return sequence_length(static_cast<unsigned char>(bytes[start])) > size - start ? start : size;
}

// Writes UTF-8 to a console as UTF-16, which the console shows whatever its code page.
class ConsoleOutput final : public std::streambuf {
 public:
  explicit ConsoleOutput(HANDLE console) : console_(console) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  ~ConsoleOutput() override { write_buffer(true); }
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;

  int error_number() const { return error_number_; }

 protected:
  int_type overflow(int_type c) override {
    if (!write_buffer(false)) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return write_buffer(false) ? 0 : -1; }

 private:
  // Writes the complete characters; with `all`, also a cut-off sequence at the end, which the
  // conversion shows as a replacement character.
  bool write_buffer(bool all) {
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    const std::size_t end = all ? pending : complete_end(pbase(), pending);
    if (end > 0 && error_number_ == 0) {
      const int units = ::MultiByteToWideChar(CP_UTF8, 0, pbase(), static_cast<int>(end),
                                              wide_.data(), static_cast<int>(wide_.size()));
      const wchar_t* next = wide_.data();
      DWORD left = static_cast<DWORD>(units);
      while (left > 0) {
        DWORD written = 0;
        if (!::WriteConsoleW(console_, next, left, &written, nullptr) || written == 0) {
          error_number_ = EIO;
          break;
        }
        next += written;
        left -= written;
      }
    }
    // The unwritten tail (at most three bytes) moves to the front.
    std::size_t kept = 0;
    for (std::size_t i = end; i < pending; ++i) buffer_[kept++] = pbase()[i];
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    pbump(static_cast<int>(kept));
    return error_number_ == 0;
  }

  HANDLE console_;
  int error_number_ = 0;
  std::array<char, 16 * 1024> buffer_{};
  // A UTF-8 byte never gives more than one UTF-16 unit.
  std::array<wchar_t, 16 * 1024> wide_{};
};

}  // namespace

std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** const wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(utf8_from_wide(wide[i]));
  ::LocalFree(wide);
  return args;
}

TerminalOutput terminal_output(StandardStream stream) {
  const HANDLE handle = stream_handle(stream);
  if (is_console(handle)) {
    auto output = std::make_unique<ConsoleOutput>(handle);
    ConsoleOutput* const writer = output.get();
    return {std::move(output), [writer] { return writer->error_number(); }};
  }
  const int descriptor = stream == StandardStream::output ? 1 : 2;
  // The C runtime would turn every "\n" into "\r\n".
  ::_setmode(descriptor, _O_BINARY);
  auto output = std::make_unique<DescriptorOutput>(descriptor);
  DescriptorOutput* const writer = output.get();
  return {std::move(output), [writer] { return writer->error_number(); }};
}

bool is_terminal(StandardStream stream) { return is_console(stream_handle(stream)); }

bool enable_cursor_control(StandardStream stream) {
  // Not named by older MinGW headers; consoles before Windows 10 refuse it.
  constexpr DWORD kVirtualTerminalProcessing = 0x0004;
  const HANDLE handle = stream_handle(stream);
  DWORD mode = 0;
  if (!is_console(handle) || !::GetConsoleMode(handle, &mode)) return false;
  return (mode & kVirtualTerminalProcessing) != 0 ||
         ::SetConsoleMode(handle, mode | kVirtualTerminalProcessing) != 0;
}

}  // namespace torvane::cli
