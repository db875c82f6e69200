// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <string>
#include <vector>

#include "app/shell/list_menu_items.h"
#include "app/win32/controls.h"
#include "tests/app/win32/window_test_support.h"

namespace torvane::testing {
namespace {

using win32::MainWindow;

// Reads the item text at `position`, cut to 127 characters; if there is no item there, the result
// is empty.
std::wstring menu_text(HMENU menu, int position) {
  wchar_t text[128] = {};
  GetMenuStringW(menu, static_cast<UINT>(position), text, 128, MF_BYPOSITION);
  return text;
}

// The window is shown centred before each test, so sizes, places and visibility can be checked.
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() { running.window().show_centred(); }

  HWND window() { return running.window().hwnd(); }
  // GetDlgItem searches only the main window's direct children, so every control looked up this
  // way, the list included, is a child of the main window and not of the tab control.
  HWND control(int id) { return GetDlgItem(window(), id); }

  TestShell running;
};

TEST_F(MainWindowTest, FrameIsFixedWithMinimiseButtonAndCentred) {
  EXPECT_EQ(win32::window_text(window()), L"Torvane");
  RECT outer;
  GetWindowRect(window(), &outer);
  // 498 × 453 is the outer size, frame included.
  EXPECT_EQ(outer.right - outer.left, 498);
  EXPECT_EQ(outer.bottom - outer.top, 453);
  // Integer division, as the window's own centring gives it: on a 1920 × 1080 screen, left is
  // (1920 − 498) / 2 = 711 and top is (1080 − 453) / 2 = 313.
  EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - 498) / 2);
  EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - 453) / 2);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window(), GWL_STYLE));
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  // With no maximise box and no sizing frame, the user cannot change the window's size.
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
}

TEST_F(MainWindowTest, ControlsStandWhereTheLayoutPutsThemWithTheGuiFont) {
  struct Case {
    int id;
    const char* text;
    RECT box;
    bool enabled;
  };
  // The address box starts disabled and is only enabled later. The list's top 74 is the tab
  // control's top 48 plus 26.
  const Case cases[] = {
      {MainWindow::kLabelId, "页面地址", {8, 8, 64, 32}, true},
      {MainWindow::kAddressBoxId, "", {64, 6, 384, 30}, false},
      {MainWindow::kParseButtonId, "解析", {391, 5, 487, 37}, true},
      {MainWindow::kTabId, "", {0, 48, 488, 376}, true},
      // The list stands at (9, 26) from the tab control's corner, as in the Qt window.
      {MainWindow::kListId, "", {9, 74, 481, 344}, true},
  };
  // The stock font handle is shared, so comparing handles is enough to show the GUI font is set.
  const auto gui_font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  for (const Case& expected : cases) {
    SCOPED_TRACE(expected.id);
    HWND found = control(expected.id);
    ASSERT_NE(found, nullptr);
    expect_box(found, expected.box);
    EXPECT_EQ(win32::window_text(found), wide(expected.text));
    EXPECT_EQ(IsWindowEnabled(found) != FALSE, expected.enabled);
    EXPECT_TRUE(IsWindowVisible(found));
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(found, WM_GETFONT, 0, 0)), gui_font);
  }
  // The tab control has the result list's page first and current, then the download page and
  // the account page.
  HWND tabs = control(MainWindow::kTabId);
  ASSERT_EQ(TabCtrl_GetItemCount(tabs), 3);
  EXPECT_EQ(TabCtrl_GetCurSel(tabs), 0);
  const char* titles[] = {"批量解析", "下载", "账号"};
  for (int index = 0; index < 3; ++index) {
    wchar_t title[64] = {};
    TCITEMW page{};
    page.mask = TCIF_TEXT;
    page.pszText = title;
    page.cchTextMax = 64;
    TabCtrl_GetItem(tabs, index, &page);
    EXPECT_EQ(std::wstring(title), wide(titles[index]));
  }
}

// Placed from the tab control's corner, the list still stands wholly on the page, below the
// tabs, and above the status line.
TEST_F(MainWindowTest, ListStandsOnThePageClearOfTheTabsAndTheStatusLine) {
  RECT page = client_box(control(MainWindow::kTabId));
  // With FALSE, the tab control's whole rectangle becomes its display area, the part below the row
  // of tabs.
  TabCtrl_AdjustRect(control(MainWindow::kTabId), FALSE, &page);
  const RECT list = client_box(control(MainWindow::kListId));
  EXPECT_GE(list.left, page.left);
  EXPECT_GE(list.top, page.top);
  EXPECT_LE(list.right, page.right);
  EXPECT_LE(list.bottom, page.bottom);
  // The list must also end above the status bar's top edge.
  EXPECT_LE(list.bottom, client_box(control(MainWindow::kStatusBarId)).top);
}

TEST_F(MainWindowTest, ListHasTheNineColumnsAndItsReportStyle) {
  HWND list = control(MainWindow::kListId);
  const char* titles[] = {"编号",        "课程名",      "课程ID",      "flv标清下载", "flv高清下载",
                          "flv超清下载", "mp4标清下载", "mp4高清下载", "mp4超清下载"};
  const int widths[] = {50, 150, 80, 80, 80, 80, 80, 80, 80};
  ASSERT_EQ(running.window().result_list().column_count(), 9);
  ASSERT_EQ(Header_GetItemCount(ListView_GetHeader(list)), 9);
  for (int column = 0; column < 9; ++column) {
    SCOPED_TRACE(column);
    wchar_t title[64] = {};
    LVCOLUMNW column_info{};
    column_info.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column_info.pszText = title;
    column_info.cchTextMax = 64;
    ASSERT_TRUE(ListView_GetColumn(list, column, &column_info));
    EXPECT_EQ(std::wstring(title), wide(titles[column]));
    EXPECT_EQ(column_info.cx, widths[column]);
    // Only the alignment bits of fmt are compared, so other format flags do not matter.
    EXPECT_EQ(column_info.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
  }
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(list, GWL_STYLE));
  // The view type is a value within LVS_TYPEMASK, not a single flag, so it is masked and compared.
  EXPECT_EQ(style & LVS_TYPEMASK, static_cast<DWORD>(LVS_REPORT));
  EXPECT_TRUE(style & LVS_SINGLESEL);
  EXPECT_TRUE(style & LVS_NOSORTHEADER);
  EXPECT_FALSE(style & (LVS_EDITLABELS | LVS_SORTASCENDING | LVS_SORTDESCENDING));
  // The check boxes carry each row's mark, as the list-command tests use them.
  const DWORD extended = ListView_GetExtendedListViewStyle(list);
  EXPECT_TRUE(extended & LVS_EX_CHECKBOXES);
  EXPECT_TRUE(extended & LVS_EX_FULLROWSELECT);
  EXPECT_TRUE(extended & LVS_EX_GRIDLINES);
  EXPECT_EQ(running.window().result_list().row_count(), 0);
}

TEST_F(MainWindowTest, StatusBarStartsWithTwoPartsOfTheirTexts) {
  win32::StatusBar bar = running.window().status_bar();
  ASSERT_EQ(bar.part_count(), 2);
  int right_edges[2] = {};
  // SB_GETPARTS fills in each part's right edge; part 1 ends at 500, past the 498-wide frame.
  SendMessageW(bar.hwnd(), SB_GETPARTS, 2, reinterpret_cast<LPARAM>(right_edges));
  EXPECT_EQ(right_edges[0], 250);
  EXPECT_EQ(right_edges[1], 500);
  EXPECT_EQ(bar.text(0), wide("软件提示："));
  EXPECT_EQ(bar.text(1), wide("软件版本：1.0 最新版本"));
  // The view's GBK copy of the first part matches the text the bar shows.
  EXPECT_EQ(running.view().status_text(0), gbk("软件提示："));
}

TEST_F(MainWindowTest, MenuBarShowsMenuWithAboutOnly) {
  HMENU bar = GetMenu(window());
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetMenuItemCount(bar), 1);
  EXPECT_EQ(menu_text(bar, 0), wide("菜单"));
  HMENU menu = GetSubMenu(bar, 0);
  ASSERT_EQ(GetMenuItemCount(menu), 1);
  EXPECT_EQ(menu_text(menu, 0), wide("关于(&A)"));
  EXPECT_EQ(GetMenuItemID(menu, 0), MainWindow::kAboutCommand);
  // The About item is enabled, unchecked and not a separator.
  EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION) & (MF_GRAYED | MF_CHECKED | MF_SEPARATOR), 0u);
}

// The menu holds 1 + 6 + 6 + 2 = 15 commands in all: the name copy, the two submenus, then the
// check-all toggle and the download item.
TEST_F(MainWindowTest, ListMenuHoldsFiveItemsAndTwoSubmenusOfSix) {
  HMENU menu = running.window().list_menu();
  ASSERT_EQ(GetMenuItemCount(menu), 5);
  const char* top[] = {"复制课程名", "复制下载地址", "导出下载列表", "全选/反选", "下载选中"};
  for (int position = 0; position < 5; ++position) {
    EXPECT_EQ(menu_text(menu, position), wide(top[position]));
  }
  EXPECT_EQ(GetSubMenu(menu, 0), nullptr);
  EXPECT_EQ(GetSubMenu(menu, 3), nullptr);
  EXPECT_EQ(GetSubMenu(menu, 4), nullptr);
  // Every item carries the command of its place in the shared table, in table order.
  const auto items = app::list_menu_items();
  std::vector<UINT> ids = {GetMenuItemID(menu, 0)};
  for (int position : {1, 2}) {
    HMENU submenu = GetSubMenu(menu, position);
    ASSERT_NE(submenu, nullptr);
    ASSERT_EQ(GetMenuItemCount(submenu), 6);
    for (int item = 0; item < 6; ++item) {
      // The index is taken before the push, so the first submenu's first item is compared with
      // table entry 1 and the second submenu's first with entry 7.
      const std::size_t index = ids.size();
      EXPECT_EQ(menu_text(submenu, item), wide(items[index].text_utf8));
      ids.push_back(GetMenuItemID(submenu, item));
    }
  }
  ids.push_back(GetMenuItemID(menu, 3));
  ids.push_back(GetMenuItemID(menu, 4));
  // The table must have exactly as many entries as the menu has commands.
  ASSERT_EQ(ids.size(), items.size());
  for (std::size_t index = 0; index < ids.size(); ++index) {
    // Commands run consecutively from kFirstListItem, so an entry's table index equals its command
    // minus kFirstListItem.
    EXPECT_EQ(ids[index], MainWindow::kFirstListItem + index);
  }
  // The right-click menu never stands in the bar.
  HMENU bar = GetMenu(window());
  // No top-level entry of the bar opens the list menu.
  for (int position = 0; position < GetMenuItemCount(bar); ++position) {
    EXPECT_NE(GetSubMenu(bar, position), menu);
  }
}

}  // namespace
}  // namespace torvane::testing
