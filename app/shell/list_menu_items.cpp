// SPDX-License-Identifier: MIT
#include "app/shell/list_menu_items.h"

#include <array>

#include "course/lesson_columns.h"

namespace torvane::app {
namespace {

using course::kQualityTable;

constexpr const char* kCopyAddress = "复制下载地址";
constexpr const char* kExportList = "导出下载列表";

// An item of the copy submenu for entry `quality` of the quality table, reading that quality's
// address column.
constexpr ListMenuItem copy_item(std::size_t quality) {
  return {kCopyAddress, kQualityTable[quality].copy_item_utf8, ListCommand::copy_current,
          course::address_column(kQualityTable[quality].quality)};
}
// The same for the export submenu, labelled with the quality's column name.
constexpr ListMenuItem export_item(std::size_t quality) {
  return {kExportList, kQualityTable[quality].column_utf8, ListCommand::export_checked,
          course::address_column(kQualityTable[quality].quality)};
}

// Fifteen items: the name copy, six copy items, six export items, then the two items that read no
// column.
constexpr std::array<ListMenuItem, 15> kItems{{
    {nullptr, "复制课程名", ListCommand::copy_current, course::kNameColumn},
    copy_item(0),
    copy_item(1),
    copy_item(2),
    copy_item(3),
    copy_item(4),
    copy_item(5),
    export_item(0),
    export_item(1),
    export_item(2),
    export_item(3),
    export_item(4),
    export_item(5),
    {nullptr, "全选/反选", ListCommand::toggle_all, -1},
    {nullptr, "下载选中", ListCommand::download_selected, -1},
}};

}  // namespace

// The span views the static table, so it stays valid for the program's run.
std::span<const ListMenuItem> list_menu_items() { return kItems; }

}  // namespace torvane::app
