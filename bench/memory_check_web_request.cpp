// SPDX-License-Identifier: MIT
// Peak memory of one web_request reading an endless answer until the body limit stops it, with
// and without the bytes asked for and with and without a declared character set. Each case
// runs in a process of its own, so the peak it reports is its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "http/web_request.h"
#include "tools/loopback_server.h"

namespace {

using torvane::http::Bytes;
using torvane::http::Text;

struct Case {
  const char* name;
  bool declares_utf8;
  bool bytes_asked;
};

constexpr Case kCases[] = {
    {"plain text", false, false},
    {"plain text, bytes asked", false, true},
    {"utf-8 declared", true, false},
    {"utf-8 declared, bytes asked", true, true},
};

double peak_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;  // kilobytes on Linux
}

// Writes an answer without a length, Chinese and ASCII mixed, until the client hangs up.
void serve_endless(torvane::tools::Connection& connection, bool declares_utf8) {
  if (!connection.read_request()) return;
  std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n";
  if (declares_utf8) head += "<html><meta charset=\"utf-8\">";
  if (!connection.write(head)) return;
  std::string chunk;
  while (chunk.size() < 64 * 1024) chunk += "<p>\xE4\xB8\xAD\xE6\x96\x87 lesson text</p>\n";
  while (!connection.stopping() && connection.write(chunk)) {
  }
}

void run_case(const Case& c) {
  torvane::tools::LoopbackServer server(
      [&c](torvane::tools::Connection& connection) { serve_endless(connection, c.declares_utf8); });
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/endless";
  const double before = peak_mib();
  Text status;
  Bytes bytes;
  const Text text = torvane::http::web_request(url, torvane::http::kGet, {}, nullptr, nullptr, {},
                                               nullptr, false, {}, {}, {}, {}, {}, 0, nullptr,
                                               &status, c.bytes_asked ? &bytes : nullptr);
  std::printf("%-28s peak %7.1f MiB (%.1f MiB before the request); text %.1f MiB, bytes %.1f MiB\n",
              c.name, peak_mib(), before, static_cast<double>(text.size()) / (1 << 20),
              static_cast<double>(bytes.size()) / (1 << 20));
}

}  // namespace

int main() {
  std::printf("memory_check_web_request: one endless answer, stopped at the %zu MiB limit\n",
              torvane::http::kMaxResponseBytes >> 20);
  std::fflush(stdout);
  int status = 0;
  for (const Case& c : kCases) {
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
      run_case(c);
      std::fflush(stdout);
      _exit(0);
    }
    int child_status = 0;
    if (waitpid(child, &child_status, 0) != child || !WIFEXITED(child_status) ||
        WEXITSTATUS(child_status) != 0) {
      status = 1;
    }
  }
  return status;
}
