// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <optional>
#include <string>
#include <vector>

#include "app/shell/list_menu_items.h"
#include "app/win32/wide_text.h"
#include "tests/app/win32/window_test_support.h"
#include "tests/support/wine_probe.h"

namespace torvane::testing {
namespace {

using win32::MainWindow;

// Three rows whose cells say where they stand ("r1c4" ...), row 0 and row 2 checked, row 1
// selected; row 2 has an empty flv-sd cell (column 3).
class ListCommandsTest : public ::testing::Test {
 protected:
  ListCommandsTest() {
    running.window().show_centred();
    win32::WindowView& view = running.view();
    for (int row = 0; row < 3; ++row) {
      view.append_row(std::to_string(row + 1));
      for (int column = 1; column < 9; ++column) view.set_cell(row, column, cell_text(row, column));
    }
    view.set_cell(2, 3, "");
    view.set_check_state(0, 1);
    view.set_check_state(2, 1);
    running.window().result_list().select_row(1);
    fill_clipboard(L"old contents");
  }

  static text::Text cell_text(int row, int column) {
    if (column == 1) return gbk("第") + std::to_string(row + 1) + gbk("课");
    return "r" + std::to_string(row) + "c" + std::to_string(column);
  }

  // The clipboard holds exactly `expected` (GBK) as ANSI text and as its Unicode copy.
  static void expect_clipboard(const text::Text& expected) {
    const ClipboardContents contents = read_clipboard();
    EXPECT_TRUE(contents.has_text);
    EXPECT_EQ(contents.ansi, expected);
    EXPECT_TRUE(contents.has_unicode);
    EXPECT_EQ(contents.unicode, win32::wide(expected));
  }

  std::vector<int> check_states() {
    std::vector<int> states;
    for (int row = 0; row < running.view().row_count(); ++row) {
      states.push_back(running.view().check_state(row));
    }
    return states;
  }

  TestShell running;
};

TEST_F(ListCommandsTest, CurrentRowCopiesPutTheCellAndNoHint) {
  const struct {
    const char* item;
    int column;
  } cases[] = {{"复制课程名", 1},  {"flv标清地址", 3}, {"flv高清地址", 4}, {"flv超清地址", 5},
               {"mp4标清地址", 6}, {"mp4高清地址", 7}, {"mp4超清地址", 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    running.command(list_item_command(c.item));
    expect_clipboard(cell_text(1, c.column));
    EXPECT_EQ(running.view().status_text(0), gbk("软件提示："));
  }
}

TEST_F(ListCommandsTest, CurrentRowCopyOfAnEmptyCellEmptiesTheClipboardText) {
  running.window().result_list().select_row(2);
  running.command(list_item_command("flv标清地址"));
  expect_clipboard("");
}

TEST_F(ListCommandsTest, ExportsJoinTheCheckedRowsColumnEachAfterALineBreak) {
  const struct {
    const char* item;
    int column;
  } cases[] = {{"flv高清下载", 4},
               {"flv超清下载", 5},
               {"mp4标清下载", 6},
               {"mp4高清下载", 7},
               {"mp4超清下载", 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    running.view().set_status_text(0, "");
    running.command(list_item_command(c.item));
    expect_clipboard("\r\n" + cell_text(0, c.column) + "\r\n" + cell_text(2, c.column));
    EXPECT_EQ(running.view().status_text(0), gbk("软件提示：下载地址已复制"));
  }
}

TEST_F(ListCommandsTest, ExportOfAnEmptyCellGivesABareLineBreak) {
  running.command(list_item_command("flv标清下载"));
  expect_clipboard("\r\n" + cell_text(0, 3) + "\r\n");
}

TEST_F(ListCommandsTest, ExportWithNoRowCheckedEmptiesTheClipboardAndStillHints) {
  for (int row = 0; row < 3; ++row) running.view().set_check_state(row, 0);
  running.command(list_item_command("flv标清下载"));
  expect_clipboard("");
  EXPECT_EQ(running.view().status_text(0), gbk("软件提示：下载地址已复制"));
}

TEST_F(ListCommandsTest, CheckAllAlternatesWhateverTheRowsHold) {
  running.check_all_next = true;  // as after the window's start
  const UINT toggle = list_item_command("全选/反选");
  running.command(toggle);
  EXPECT_EQ(check_states(), (std::vector<int>{1, 1, 1}));
  running.view().set_check_state(1, 0);  // by hand in between
  running.command(toggle);
  EXPECT_EQ(check_states(), (std::vector<int>{0, 0, 0}));
  running.view().set_check_state(2, 1);
  running.command(toggle);
  EXPECT_EQ(check_states(), (std::vector<int>{1, 1, 1}));
  EXPECT_FALSE(running.check_all_next);
}

TEST_F(ListCommandsTest, CheckAllOnAnEmptyListStillFlipsTheNextTurn) {
  running.check_all_next = true;
  running.view().delete_all_rows();
  running.command(list_item_command("全选/反选"));
  EXPECT_FALSE(running.check_all_next);
  running.view().append_row("1");
  running.view().set_check_state(0, 1);
  running.command(list_item_command("全选/反选"));
  EXPECT_EQ(check_states(), (std::vector<int>{0}));
}

// A left click at `at`, a point of the list's client area, as the mouse gives it.
void left_click(HWND list, POINT at) {
  const LPARAM where = MAKELPARAM(at.x, at.y);
  // Queued first, so that the list, which may watch for the button's release while it handles
  // the press, finds it.
  PostMessageW(list, WM_LBUTTONUP, 0, where);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, where);
  MSG message;
  while (PeekMessageW(&message, list, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// The middle of `row`'s check box, which stands in front of the text of its first column.
std::optional<POINT> check_box_point(HWND list, int row) {
  RECT bounds{};
  RECT first_text{};
  if (!ListView_GetItemRect(list, row, &bounds, LVIR_BOUNDS) ||
      !ListView_GetItemRect(list, row, &first_text, LVIR_LABEL) ||
      first_text.left - bounds.left < 8) {
    return std::nullopt;
  }
  return POINT{(bounds.left + first_text.left) / 2, (bounds.top + bounds.bottom) / 2};
}

// The middle of the text of `row` in `column`.
std::optional<POINT> cell_point(HWND list, int row, int column) {
  RECT text{};
  if (!ListView_GetSubItemRect(list, row, column, LVIR_LABEL, &text)) return std::nullopt;
  return POINT{(text.left + text.right) / 2, (text.top + text.bottom) / 2};
}

TEST_F(ListCommandsTest, ClickOnACheckBoxOrSpaceOnTheCurrentRowFlipsItsMark) {
  HWND list = running.window().result_list().hwnd();
  const std::optional<POINT> box = check_box_point(list, 1);
  ASSERT_TRUE(box.has_value()) << "row 1 shows no check box";
  left_click(list, *box);
  EXPECT_EQ(check_states(), (std::vector<int>{1, 1, 1}));
  left_click(list, *box);
  EXPECT_EQ(check_states(), (std::vector<int>{1, 0, 1}));

  // Row 2 is current; the space bar flips it and no other.
  running.window().result_list().select_row(2);
  SendMessageW(list, WM_KEYDOWN, VK_SPACE, 0);
  SendMessageW(list, WM_CHAR, L' ', 0);
  SendMessageW(list, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(check_states(), (std::vector<int>{1, 0, 0}));

  // The check box the list draws shows the row's mark.
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(ListView_GetCheckState(list, static_cast<UINT>(row)) != 0,
              running.view().check_state(row) == 1);
  }
}

// In a full-row list the whole row answers a click; only its check box flips its mark.
TEST_F(ListCommandsTest, ClickOnARowsTextSelectsItAndLeavesItsMark) {
  HWND list = running.window().result_list().hwnd();
  const struct {
    const char* what;
    int column;
  } cases[] = {{"number", 0}, {"name", 1}, {"ID", 2}, {"flv-sd address", 3}, {"flv-hd address", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    running.window().result_list().select_row(1);
    const std::optional<POINT> at = cell_point(list, 0, c.column);
    ASSERT_TRUE(at.has_value());
    left_click(list, *at);
    EXPECT_EQ(check_states(), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(running.view().current_row(), 0);
  }
}

// A virtual list asks its owner which row a search finds, as for the row a user's typing names.
TEST_F(ListCommandsTest, ASearchByRowNumberFindsTheRow) {
  HWND list = running.window().result_list().hwnd();
  const struct {
    const wchar_t* text;
    UINT flags;
    int start;
    int found;
  } cases[] = {
      {L"3", LVFI_STRING, -1, 2},  {L"3", LVFI_PARTIAL, -1, 2},
      {L"2", LVFI_STRING, 1, 1},   {L"1", LVFI_PARTIAL, 1, 0},  // wraps round to the first row
      {L"4", LVFI_STRING, -1, -1}, {L"", LVFI_PARTIAL, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "\"" << win32::gbk(c.text) << "\" from " << c.start);
    LVFINDINFOW wanted{};
    wanted.flags = c.flags;
    wanted.psz = c.text;
    EXPECT_EQ(ListView_FindItem(list, c.start, &wanted), c.found);
  }
}

TEST_F(ListCommandsTest, TypingARowsNumberMakesItTheCurrentRow) {
  if (test::running_under_wine()) {
    GTEST_SKIP() << "Wine's virtual list-view does not ask its owner for the row a typed key "
                    "names (no LVN_ODFINDITEM)";
  }
  HWND list = running.window().result_list().hwnd();
  SetFocus(list);
  SendMessageW(list, WM_CHAR, L'3', 0);
  EXPECT_EQ(running.view().current_row(), 2);
  EXPECT_EQ(check_states(), (std::vector<int>{1, 0, 1})) << "typing changes no mark";
}

// A right click in the list, as the list reports it: at a point of its client area.
void right_click(TestShell& running, POINT in_list) {
  NMITEMACTIVATE click{};
  click.hdr.hwndFrom = running.window().result_list().hwnd();
  click.hdr.idFrom = MainWindow::kListId;
  click.hdr.code = NM_RCLICK;
  click.iItem = -1;
  click.ptAction = in_list;
  SendMessageW(running.window().hwnd(), WM_NOTIFY, MainWindow::kListId,
               reinterpret_cast<LPARAM>(&click));
}

TEST_F(ListCommandsTest, RightClickOpensTheMenuBesideThePointerOnlyWithACurrentRow) {
  std::vector<POINT> popups;
  int pick = -1;
  running.shell().set_menu_tracker([&](POINT at) {
    popups.push_back(at);
    return pick;
  });

  running.window().result_list().select_row(-1);
  right_click(running, {40, 50});
  EXPECT_TRUE(popups.empty()) << "no menu without a current row";

  running.window().result_list().select_row(1);
  POINT pointer{40, 50};
  ClientToScreen(running.window().result_list().hwnd(), &pointer);
  pick = 0;  // "复制课程名"
  right_click(running, {40, 50});
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].x, pointer.x + 3);
  EXPECT_EQ(popups[0].y, pointer.y + 3);
  expect_clipboard(cell_text(1, 1));

  // Dismissing the menu runs nothing.
  fill_clipboard(L"kept");
  pick = -1;
  right_click(running, {40, 50});
  EXPECT_EQ(popups.size(), 2u);
  EXPECT_EQ(read_clipboard().unicode, L"kept");
}

}  // namespace
}  // namespace torvane::testing
