// SPDX-License-Identifier: MIT
#include "app/shell/list_menu_items.h"

namespace torvane::app {
namespace {

constexpr const char* kCopyAddress = "复制下载地址";
constexpr const char* kExportList = "导出下载列表";

constexpr ListMenuItem kItems[] = {
    {nullptr, "复制课程名", ListCommand::copy_current, 1},
    {kCopyAddress, "flv标清地址", ListCommand::copy_current, 3},
    {kCopyAddress, "flv高清地址", ListCommand::copy_current, 4},
    {kCopyAddress, "flv超清地址", ListCommand::copy_current, 5},
    {kCopyAddress, "mp4标清地址", ListCommand::copy_current, 6},
    {kCopyAddress, "mp4高清地址", ListCommand::copy_current, 7},
    {kCopyAddress, "mp4超清地址", ListCommand::copy_current, 8},
    {kExportList, "flv标清下载", ListCommand::export_checked, 3},
    {kExportList, "flv高清下载", ListCommand::export_checked, 4},
    {kExportList, "flv超清下载", ListCommand::export_checked, 5},
    {kExportList, "mp4标清下载", ListCommand::export_checked, 6},
    {kExportList, "mp4高清下载", ListCommand::export_checked, 7},
    {kExportList, "mp4超清下载", ListCommand::export_checked, 8},
    {nullptr, "全选/反选", ListCommand::toggle_all, -1},
    {nullptr, "下载选中", ListCommand::download_selected, -1},
};

}  // namespace

std::span<const ListMenuItem> list_menu_items() { return kItems; }

}  // namespace torvane::app
