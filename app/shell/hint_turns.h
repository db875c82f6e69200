// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>

namespace torvane::app {

// Which command writes the status line's hint part: the newest of the parse command and
// "下载选中" to start. A command takes a turn when it starts and writes while it holds it, so
// a parse that ends during a download run leaves the run's line alone, and a run does not
// write over a newer parse. Safe from any thread.
class HintTurns {
 public:
  using Turn = std::uint64_t;

  Turn take() { return ++latest_; }
  bool holds(Turn turn) const { return latest_.load() == turn; }

 private:
  std::atomic<Turn> latest_{0};
};

class SignIn;

// What a parse or download run shares with the rest of the shell; null parts are left out.
struct ShellLinks {
  SignIn* sign_in = nullptr;   // null: no cookies are sent
  HintTurns* hints = nullptr;  // null: every hint is written
};

}  // namespace torvane::app
