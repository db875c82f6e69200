// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "tests/support/scripted_server.h"

namespace torvane::testing {

// Where a program waits when its window is closed: on the start-up check's announcement
// request, or on the outline request of a parse.
struct ExitCase {
  const char* name;
  bool slow_announcement;  // else the outline request of the parse hangs
};
inline constexpr ExitCase kExitCases[] = {{"StartupCheck", true}, {"Parse", false}};

// A platform on loopback that leaves one request unanswered for far longer than a test runs,
// so a program that ends on time ended on its own, with its worker still waiting.
class StalledPlatform {
 public:
  explicit StalledPlatform(ExitCase exit_case);

  bool listening() const { return server_.listening(); }
  // The exit probe's arguments: the announcement address, the platform host and, when the
  // parse is to wait, the demo course page to parse.
  std::vector<std::string> probe_arguments() const;
  // The last request the server got starts with this when the program waits where it should.
  const char* waited_on_method() const { return slow_announcement_ ? "GET " : "POST "; }
  std::string last_request() const { return server_.last_request(); }

 private:
  ScriptedReply reply_to(const std::string& request) const;

  bool slow_announcement_;
  ScriptedServer server_;
};

}  // namespace torvane::testing
