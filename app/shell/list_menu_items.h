// SPDX-License-Identifier: MIT
#pragma once

#include <span>

namespace torvane::app {

// What an item of the result list's right-click menu does.
enum class ListCommand { copy_current, export_checked, toggle_all, download_selected };

struct ListMenuItem {
  const char* submenu_utf8;  // nullptr for an item of the menu itself
  const char* text_utf8;
  ListCommand command;
  int column;  // the list column read; -1 for "全选/反选" and "下载选中"
};

// The fifteen commands in menu order; the submenus appear where their first item is.
std::span<const ListMenuItem> list_menu_items();

}  // namespace torvane::app
