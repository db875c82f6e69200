// SPDX-License-Identifier: MIT
#include "app/qt/app_shell.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <utility>

#include "app/qt/about_window.h"
#include "app/qt/chinese_texts.h"
#include "app/qt/download_choices.h"
#include "app/qt/qt_text.h"
#include "app/shell/list_menu_items.h"

namespace torvane::app {
namespace {

void put_on_clipboard(const text::Text& text) {
  // As Unicode, so every reader gets the same characters whatever its code page.
  QGuiApplication::clipboard()->setText(to_qstring(text));
}

}  // namespace

AppShell::AppShell(ShellState state, course::BuildSettings settings, SignInPlaces places)
    : view_(window_, window_thread_),
      download_view_(window_),
      account_view_(window_),
      shell_(view_, view_, download_view_, account_view_, state, std::move(settings),
             &put_on_clipboard, std::move(places)),
      folder_buttons_(window_, window_.download_page()),
      account_buttons_(window_, window_.account_page(), shell_.sign_in()) {
  load_chinese_qt_texts();
  download_choices::remember(window_.download_page());
  QObject::connect(window_.download_page().stop_button, &QPushButton::clicked, &window_,
                   [this] { shell_.downloads().stop(); });
  QObject::connect(window_.parse_button(), &QPushButton::clicked, &window_,
                   [this] { parse_command(); });
  QObject::connect(&window_, &MainWindow::list_menu_requested, &window_,
                   [this](const QPoint& at) { show_list_menu(at); });
  // Each action runs its own command once, however it was triggered.
  const QList<QAction*>& actions = window_.list_actions();
  for (qsizetype index = 0; index < actions.size(); ++index) {
    QObject::connect(actions[index], &QAction::triggered, &window_,
                     [this, index] { shell_.run_list_command(static_cast<std::size_t>(index)); });
  }
  QObject::connect(window_.about_action(), &QAction::triggered, &window_,
                   [this] { open_about_window(); });
}

AppShell::~AppShell() {
  // Workers waiting on the window go on (and end) before the shell joins them.
  window_thread_.close();
}

void AppShell::start() {
  window_.show_centred();
  shell_.start();
}

void AppShell::parse_command() { shell_.parse_command(to_text(window_.address_box()->text())); }

void AppShell::show_list_menu(const QPoint& global_position) {
  if (!shell_.list_menu_may_open()) return;
  const int offset = ProgramShell::kListMenuOffset;
  window_.list_menu()->popup(global_position + QPoint(offset, offset));
}

void AppShell::open_about_window() { AboutWindow::open(&window_); }

}  // namespace torvane::app
