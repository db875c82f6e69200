// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string_view>

#include "text/text_types.h"

namespace torvane::course {

using text::Text;

// What the start-up check and the parse command need of the window: the status line, the
// address box, a message box, the browser and the end of the process. The windows, the
// command-line front end and test fakes implement it. Every operation may be called from any thread
// and takes effect in the window as one update; a worker's call waits until the window has carried
// it out, except post_to_window, which never waits.
class MainView {
 public:
  virtual ~MainView() = default;

  // Runs `update` on the window's thread as one update and waits for it; on the window's own
  // thread it runs at once. List commands of the window run the same way, so an update never
  // lands while a command walks the rows.
  virtual void run_in_window(const std::function<void()>& update) = 0;

  // Hands `update` to the window's thread and returns at once, from any thread, the window's own
  // included; it runs there later as one update, after every update posted before it. A window
  // that is gone or closing drops it unrun, and frees it.
  virtual void post_to_window(std::function<void()> update) = 0;

  // Status line: part 0 carries the hints, part 1 the version state.
  virtual void set_status_text(int part, const Text& text) = 0;
  virtual Text status_text(int part) = 0;

  virtual void set_address_box_enabled(bool enabled) = 0;

  // A message box with an OK button and no owner; returns when the user has closed it.
  virtual void show_message_box(const Text& message, const Text& title) = 0;
  // Opens the address with the desktop's default handler, without waiting.
  virtual void open_in_browser(const Text& address) = 0;
  // Ends the whole process at once. Test fakes record the call and return.
  virtual void end_process(int exit_code) = 0;
};

// Status-line part 0 becomes "软件提示：" followed by `message`.
void show_hint(MainView& view, std::string_view message);

}  // namespace torvane::course
