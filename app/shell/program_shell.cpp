// SPDX-License-Identifier: MIT
#include "app/shell/program_shell.h"

#include <optional>
#include <utility>

#include "app/shell/list_menu_items.h"
#include "course/startup_check.h"

namespace torvane::app {

ProgramShell::ProgramShell(course::MainView& view, ResultList& list, DownloadView& download_page,
                           AccountView& account_page, ShellState state,
                           course::BuildSettings settings, ListCommands::Clipboard clipboard,
                           SignInPlaces places)
    : view_(view),
      list_(list),
      state_(state),
      settings_(std::move(settings)),
      sign_in_(view_, account_page, std::move(places), settings_),
      parse_workers_(view_, list_, state_.software_info, settings_, {&sign_in_, &hint_turns_}),
      list_commands_(view_, list_, state_.check_all_next, std::move(clipboard)),
      downloads_(view_, list_, download_page, parse_workers_.lessons(), settings_,
                 {&sign_in_, &hint_turns_}) {}

ProgramShell::~ProgramShell() {
  wait_for_startup_check();
  parse_workers_.wait_idle();
}

void ProgramShell::start() {
  startup_thread_ = std::thread(
      [this] { course::startup_check(view_, state_.software_info, settings_.announcement_url); });
  state_.check_all_next = true;
  sign_in_.load();
}

void ProgramShell::wait_for_startup_check() {
  if (startup_thread_.joinable()) startup_thread_.join();
}

void ProgramShell::parse_command(std::string_view address) {
  if (std::optional<text::Text> id = parse_workers_.parse_command(address)) {
    state_.course_id = std::move(*id);
  }
}

bool ProgramShell::list_menu_may_open() { return list_.current_row() != -1; }

void ProgramShell::run_list_command(std::size_t item) {
  const auto items = list_menu_items();
  if (item >= items.size()) return;
  if (items[item].command == ListCommand::download_selected) {
    downloads_.download_selected();
  } else {
    list_commands_.run(items[item]);
  }
}

}  // namespace torvane::app
