// SPDX-License-Identifier: MIT
#include "tests/support/stalled_platform.h"

#include <chrono>

namespace torvane::testing {

namespace {
// Longer than any test runs, so a stalled request never finishes while a test is watching.
constexpr std::chrono::seconds kStall{60};
}  // namespace

// slow_announcement_ is declared before server_, so it is set before the handler can read it.
StalledPlatform::StalledPlatform(ExitCase exit_case)
    : slow_announcement_(exit_case.slow_announcement),
      server_([this](const std::string& request, std::size_t) { return reply_to(request); }) {}

ScriptedReply StalledPlatform::reply_to(const std::string& request) const {
  ScriptedReply reply;
  // Only a GET, and only when the announcement is not the step to stall, gets an answer. Every
  // other request is held for kStall. That wait still ends early once the server stops.
  if (request.rfind("GET ", 0) == 0 && !slow_announcement_) {
    // The announcement carries this server's own outline URL between bracketed tags, so the
    // program's next request comes back here.
    const std::string announcement =
        "<html><body>[软件版本]1.0[/软件版本][软件是否可以使用]真[/软件是否可以使用]"
        "[软件下载地址2]" +
        server_.url("/dwr/call/plaincall/PlanNewBean.getPlanCourseDetail.dwr") +
        "[/软件下载地址2]</body></html>";
    reply.bytes = http_response("HTTP/1.1 200 OK", "Content-Type: text/html; charset=utf-8\r\n",
                                announcement);
  } else {
    reply.delay_before = kStall;
  }
  return reply;
}

std::vector<std::string> StalledPlatform::probe_arguments() const {
  std::vector<std::string> arguments{server_.url("/announcement.html"),
                                     "127.0.0.1:" + std::to_string(server_.port())};
  // The course page is passed only when the parse is the step to stall; otherwise the program
  // stops at the announcement.
  if (!slow_announcement_) arguments.push_back(server_.url("/courses/1234567"));
  return arguments;
}

}  // namespace torvane::testing
