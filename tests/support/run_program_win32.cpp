// SPDX-License-Identifier: MIT
#include <windows.h>

#include "tests/support/run_program.h"

namespace torvane::testing {

namespace {

// Sizes the result with a first call that passes no output buffer, then fills the string with a
// second call. An empty input returns at once without calling the API.
std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  // The length passed is explicit rather than -1, so the count covers no terminator and the string
  // holds only the converted characters.
  std::wstring text(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
  return text;
}

// One argument quoted so that the C runtime's argument splitting gives it back unchanged:
// backslashes double only before a quote or the closing quote.
void append_quoted(std::wstring& line, const std::wstring& arg) {
  // An argument with no whitespace or quote goes in bare. An empty argument still takes the quoted
  // path, which gives "", so the child sees an empty argument instead of none.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  // Backslashes are counted, not copied, until the next character shows whether they precede a
  // quote. For a\"b the single backslash before the quote becomes three, then the quote, giving
  // "a\\\"b".
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// Closes a handle when it goes out of scope.
class OwnedHandle {
 public:
  // Moving is not declared, so each handle has exactly one owner and is closed at most once.
  OwnedHandle() = default;
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }
  // Gives the slot to APIs that write a handle into it. Anything already held is not closed first,
  // so this is used only on an empty slot.
  HANDLE* out() { return &handle_; }
  HANDLE get() const { return handle_; }
  void reset() {
    // Both null and INVALID_HANDLE_VALUE count as empty: CreateFileW reports failure with the
    // latter, while the other APIs used here leave null.
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace

// Starts the program with its standard output, and its error output when asked, on one pipe. It
// reads that pipe to its end, then waits for the exit code. A pipe or start-up failure returns the
// ProgramRun as default-constructed.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       bool with_stderr) {
  ProgramRun run;
  // Handles made with these attributes can be inherited, which lets the child receive the pipe's
  // write end and the NUL handle.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle read_end;
  OwnedHandle write_end;
  // Both pipe ends are created inheritable; the next call takes inheritance off the read end, so
  // only this process can read.
  if (!::CreatePipe(read_end.out(), write_end.out(), &inheritable, 0)) return run;
  ::SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
  // Without stderr the child's errors go to the NUL device. If opening it fails, the child gets
  // INVALID_HANDLE_VALUE as its stderr.
  OwnedHandle nowhere;
  if (!with_stderr) {
    *nowhere.out() = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inheritable, OPEN_EXISTING, 0, nullptr);
  }

  // The program path goes first on the command line, quoted like the arguments, because the
  // child's C runtime takes it as its argv[0].
  std::wstring command_line;
  append_quoted(command_line, wide(program));
  for (const std::string& arg : args) {
    command_line += L' ';
    append_quoted(command_line, wide(arg));
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // Standard input is this process's own, passed through unchanged.
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write_end.get();
  startup.hStdError = with_stderr ? write_end.get() : nowhere.get();
  PROCESS_INFORMATION process{};
  // With an explicit application name CreateProcessW runs exactly that file and does not search
  // for it. The command line is passed as a writable buffer because the API may modify it.
  const std::wstring application = wide(program);
  if (!::CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                        nullptr, nullptr, &startup, &process)) {
    return run;
  }
  // Only the process handle is kept for the wait below; the thread handle is not needed, so it is
  // closed at once.
  OwnedHandle process_handle;
  *process_handle.out() = process.hProcess;
  ::CloseHandle(process.hThread);
  // The child holds its own copy now; ours must go, or the pipe never reports its end.
  write_end.reset();

  char buffer[4096];
  DWORD got = 0;
  // The loop ends when ReadFile fails, as it does once every write end is closed and the pipe is
  // drained, or when it returns zero bytes.
  while (::ReadFile(read_end.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    run.output.append(buffer, got);
  }
  ::WaitForSingleObject(process_handle.get(), INFINITE);
  // If GetExitCodeProcess fails, exit_code keeps its default. Codes above INT_MAX, such as
  // 0xC0000005, come out negative after the cast.
  DWORD exit_code = 0;
  if (::GetExitCodeProcess(process_handle.get(), &exit_code)) {
    run.exit_code = static_cast<int>(exit_code);
  }
  return run;
}

}  // namespace torvane::testing
