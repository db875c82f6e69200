// SPDX-License-Identifier: MIT
#pragma once

namespace torvane::tools {

// The user's request to stop a console server: SIGINT or SIGTERM on POSIX; Ctrl-C, Ctrl-Break
// or the console closing on Windows. Create it before any thread starts, so that no other
// thread receives the request.
class StopRequest {
 public:
  StopRequest();
  StopRequest(const StopRequest&) = delete;
  StopRequest& operator=(const StopRequest&) = delete;

  // Returns once the request has come.
  void wait();
};

}  // namespace torvane::tools
