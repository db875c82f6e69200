// SPDX-License-Identifier: MIT
// Peak memory of one web_request reading an endless answer until the body limit stops it, with
// and without the bytes asked for, undeclared and in each kind of declared character set; and
// of one platform call with retries against such an answer. Each case runs in a process of its
// own, so the peak it reports is its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "course/fetch_options.h"
#include "http/web_request.h"
#include "tools/loopback_server.h"

namespace {

using torvane::http::Bytes;
using torvane::http::Text;

// The answer's body after any declaration: Chinese and ASCII mixed, as a page is.
constexpr std::string_view kMixedLine = "<p>\xE4\xB8\xAD\xE6\x96\x87 lesson text</p>\n";

struct Case {
  const char* name;
  const char* charset;  // declared in a <meta> tag; null for none
  bool bytes_asked;
  std::string_view repeated = kMixedLine;  // what the body repeats without end
};

// UTF-8 goes in pieces cut at its own character starts; GB18030 and UTF-16 have no byte that
// always starts a character; Big5 is double-byte; Latin-1 doubles in size as GBK text. The
// last two bodies hold no ASCII at all, so no byte in them tells where a character starts.
constexpr Case kCases[] = {
    {"plain text", nullptr, false},
    {"plain text, bytes asked", nullptr, true},
    {"utf-8 declared", "utf-8", false},
    {"utf-8 declared, bytes asked", "utf-8", true},
    {"gb18030 declared", "gb18030", false},
    {"gb18030 declared, bytes asked", "gb18030", true},
    {"utf-16 declared", "utf-16", false},
    {"utf-16 declared, bytes asked", "utf-16", true},
    {"big5 declared", "big5", false},
    {"big5 declared, bytes asked", "big5", true},
    {"iso-8859-1 declared", "iso-8859-1", false},
    {"iso-8859-1 declared, bytes asked", "iso-8859-1", true},
    {"big5 declared, no ASCII", "big5", false, "\xA4\xA4\xA4\xE5"},
    {"iso-8859-1 declared, no ASCII", "iso-8859-1", false, "\xE9\xE8"},
    {"iso-8859-1 declared, no ASCII, bytes asked", "iso-8859-1", true, "\xE9\xE8"},
};

double peak_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;  // kilobytes on Linux
}

// Writes an answer without a length, `repeated` over and over, until the client hangs up.
void serve_endless(torvane::tools::Connection& connection, const char* charset,
                   std::string_view repeated = kMixedLine) {
  if (!connection.read_request()) return;
  std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n";
  if (charset != nullptr) head += "<html><meta charset=\"" + std::string(charset) + "\">";
  if (!connection.write(head)) return;
  std::string chunk;
  while (chunk.size() < 64 * 1024) chunk += repeated;
  while (!connection.stopping() && connection.write(chunk)) {
  }
}

std::string url_of(const torvane::tools::LoopbackServer& server) {
  return "http://127.0.0.1:" + std::to_string(server.port()) + "/endless";
}

void run_case(const Case& c) {
  torvane::tools::LoopbackServer server([&c](torvane::tools::Connection& connection) {
    serve_endless(connection, c.charset, c.repeated);
  });
  const double before = peak_mib();
  Text status;
  Bytes bytes;
  const Text text = torvane::http::web_request(url_of(server), torvane::http::kGet, {}, nullptr,
                                               nullptr, {}, nullptr, false, {}, {}, {}, {}, {}, 0,
                                               nullptr, &status, c.bytes_asked ? &bytes : nullptr);
  std::printf("%-44s peak %7.1f MiB (%.1f MiB before the request); text %.1f MiB, bytes %.1f MiB\n",
              c.name, peak_mib(), before, static_cast<double>(text.size()) / (1 << 20),
              static_cast<double>(bytes.size()) / (1 << 20));
}

// A platform call allowed three retries, whose answer never ends: reading stops at the limit.
void run_retried_call() {
  std::atomic<int> requests{0};
  torvane::tools::LoopbackServer server([&requests](torvane::tools::Connection& connection) {
    ++requests;
    serve_endless(connection, nullptr);
  });
  const double before = peak_mib();
  torvane::course::FetchOptions options;
  options.retries = 3;
  options.retry_delay = std::chrono::milliseconds(1);
  const torvane::course::CallResult result =
      torvane::course::send_platform_call(url_of(server), "x=1", options);
  std::printf("%-44s peak %7.1f MiB (%.1f MiB before the call); %d request(s), text %.1f MiB\n",
              "platform call, 3 retries allowed", peak_mib(), before, requests.load(),
              static_cast<double>(result.answer.size()) / (1 << 20));
}

// Runs `work` in a child process; false when the child did not end well.
template <typename Work>
bool in_own_process(Work work) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    work();
    std::fflush(stdout);
    _exit(0);
  }
  int child_status = 0;
  return waitpid(child, &child_status, 0) == child && WIFEXITED(child_status) &&
         WEXITSTATUS(child_status) == 0;
}

}  // namespace

int main() {
  std::printf("memory_check_web_request: one endless answer, stopped at the %zu MiB limit\n",
              torvane::http::kMaxResponseBytes >> 20);
  int status = 0;
  for (const Case& c : kCases) {
    if (!in_own_process([&c] { run_case(c); })) status = 1;
  }
  if (!in_own_process(run_retried_call)) status = 1;
  return status;
}
