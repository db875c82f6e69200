// SPDX-License-Identifier: MIT
// The download page of the Win32 window: its controls and texts, the tab that shows it, the
// choices kept in the settings file, the folder buttons and the task list's rows.
#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/download_view.h"
#include "app/win32/controls.h"
#include "app/win32/download_choices.h"
#include "app/win32/handles.h"
#include "app/win32/wide_text.h"
#include "tests/app/win32/window_test_support.h"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;
using win32::MainWindow;
constexpr win32::DownloadPage::Ids kIds = MainWindow::kDownloadPageIds;

std::wstring combo_item(HWND combo, int index) {
  const auto length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index),
               reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

int chosen_quality(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }

// Picks a quality as the user does: the choice changes, then the window hears of it.
void choose_quality(HWND window, HWND combo, int index) {
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageW(window, WM_COMMAND,
               MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(combo)), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo));
}

// A click on a tab of the tab control: the selection moves, then the control tells its parent.
void click_tab(HWND window, HWND tabs, int index) {
  TabCtrl_SetCurSel(tabs, index);
  NMHDR header{tabs, static_cast<UINT_PTR>(MainWindow::kTabId), static_cast<UINT>(TCN_SELCHANGE)};
  SendMessageW(window, WM_NOTIFY, MainWindow::kTabId, reinterpret_cast<LPARAM>(&header));
}

// The file's UTF-16 text after its byte-order mark.
std::wstring read_utf16_file(const std::wstring& path) {
  std::ifstream in(fs::path(path), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') return {};
  std::wstring text((bytes.size() - 2) / 2, L'\0');
  std::memcpy(text.data(), bytes.data() + 2, text.size() * 2);
  return text;
}

void write_utf16_file(const std::wstring& path, const std::wstring& text) {
  std::ofstream out(fs::path(path), std::ios::binary);
  out.write("\xFF\xFE", 2);
  out.write(reinterpret_cast<const char*>(text.data()),
            static_cast<std::streamsize>(text.size() * sizeof(wchar_t)));
}

class DownloadPageTest : public ::testing::Test {
 protected:
  DownloadPageTest() { running.window().show_centred(); }

  HWND window() { return running.window().hwnd(); }
  HWND control(int id) { return GetDlgItem(window(), id); }
  const win32::DownloadPage& page() { return running.window().download_page(); }

  TestShell running;
};

TEST_F(DownloadPageTest, ControlsStandOnTheSecondPageHiddenUntilItIsShown) {
  struct Case {
    int id;
    const char* text;
    RECT box;  // in the main window's client area: the tab control's corner is (0, 48)
  };
  const Case cases[] = {
      {kIds.folder_label, "保存到", {9, 80, 57, 100}},
      {kIds.folder_box, nullptr, {57, 77, 387, 101}},
      {kIds.browse_button, "浏览...", {393, 76, 481, 102}},
      {kIds.quality_label, "清晰度", {9, 111, 57, 131}},
      {kIds.stop_button, "停止", {299, 107, 387, 133}},
      {kIds.open_folder_button, "打开文件夹", {393, 107, 481, 133}},
      {kIds.task_list, "", {9, 140, 481, 344}},
  };
  const auto gui_font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  for (const Case& expected : cases) {
    SCOPED_TRACE(expected.id);
    HWND found = control(expected.id);
    ASSERT_NE(found, nullptr);
    expect_box(found, expected.box);
    if (expected.text != nullptr) {
      EXPECT_EQ(win32::window_text(found), wide(expected.text));
    }
    EXPECT_TRUE(IsWindowEnabled(found));
    EXPECT_FALSE(IsWindowVisible(found));
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(found, WM_GETFONT, 0, 0)), gui_font);
  }
  EXPECT_TRUE(IsWindowVisible(control(MainWindow::kListId)));

  // A click on "下载" shows the page alone; a click on "批量解析" brings the list back.
  HWND tabs = control(MainWindow::kTabId);
  click_tab(window(), tabs, 1);
  for (const Case& expected : cases) EXPECT_TRUE(IsWindowVisible(control(expected.id)));
  EXPECT_TRUE(IsWindowVisible(page().quality_choice));
  EXPECT_FALSE(IsWindowVisible(control(MainWindow::kListId)));
  click_tab(window(), tabs, 0);
  for (const Case& expected : cases) EXPECT_FALSE(IsWindowVisible(control(expected.id)));
  EXPECT_TRUE(IsWindowVisible(control(MainWindow::kListId)));

  // The shell's call does the same, tab included.
  running.shell().download_view().show_download_page();
  EXPECT_EQ(TabCtrl_GetCurSel(tabs), 1);
  EXPECT_TRUE(IsWindowVisible(control(kIds.task_list)));
  EXPECT_FALSE(IsWindowVisible(control(MainWindow::kListId)));
}

TEST_F(DownloadPageTest, QualityChoiceListsTheSixQualitiesWithMp4SuperFirstChosen) {
  HWND combo = control(kIds.quality_choice);
  const char* names[] = {"flv标清", "flv高清", "flv超清", "mp4标清", "mp4高清", "mp4超清"};
  ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 6);
  for (int index = 0; index < 6; ++index) EXPECT_EQ(combo_item(combo, index), wide(names[index]));
  EXPECT_EQ(chosen_quality(combo), 5);
  EXPECT_EQ(running.shell().download_view().quality_choice(), 5);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(combo, GWL_STYLE));
  EXPECT_EQ(style & 0x3u, static_cast<DWORD>(CBS_DROPDOWNLIST));
}

TEST_F(DownloadPageTest, TaskListHasItsSixColumnsAndNoCheckBoxes) {
  HWND list = control(kIds.task_list);
  const char* titles[] = {"课程名", "清晰度", "大小", "进度", "速度", "状态"};
  const int widths[] = {128, 60, 62, 66, 64, 70};
  ASSERT_EQ(Header_GetItemCount(ListView_GetHeader(list)), 6);
  for (int column = 0; column < 6; ++column) {
    SCOPED_TRACE(column);
    wchar_t title[64] = {};
    LVCOLUMNW column_info{};
    column_info.mask = LVCF_TEXT | LVCF_WIDTH;
    column_info.pszText = title;
    column_info.cchTextMax = 64;
    ASSERT_TRUE(ListView_GetColumn(list, column, &column_info));
    EXPECT_EQ(std::wstring(title), wide(titles[column]));
    EXPECT_EQ(column_info.cx, widths[column]);
  }
  EXPECT_FALSE(ListView_GetExtendedListViewStyle(list) & LVS_EX_CHECKBOXES);
  EXPECT_EQ(running.window().task_list().row_count(), 0);
}

TEST_F(DownloadPageTest, RowsTakeTheShellsTextsAndIgnoreRowsThatDoNotExist) {
  app::DownloadView& view = running.shell().download_view();
  const std::array<app::DownloadRowTexts, 2> rows{
      {{gbk("第一课 开始"), gbk("mp4超清")}, {gbk("第二课"), gbk("flv标清")}}};
  EXPECT_EQ(view.add_download_rows(rows), 0);
  EXPECT_EQ(view.add_download_rows(std::span(rows).first(1)), 2);
  view.set_row_progress(1, {gbk("12.5 MB"), 450, "45%", gbk("1.2 MB/s")});
  view.set_row_state(1, gbk("下载中"));
  view.set_row_progress(0, {"", 5000, "", ""});  // a permille past the end draws a full bar
  view.set_row_progress(3, {"1 B", 1, "1%", ""});
  view.set_row_state(-1, gbk("已完成"));

  const win32::ReportList& list = running.window().task_list();
  ASSERT_EQ(list.row_count(), 3);
  const std::vector<std::vector<const char*>> expected = {
      {"第一课 开始", "mp4超清", "", "", "", ""},
      {"第二课", "flv标清", "12.5 MB", "45%", "1.2 MB/s", "下载中"},
      {"第一课 开始", "mp4超清", "", "", "", ""},
  };
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 6; ++column) {
      SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
      EXPECT_EQ(list.cell(row, column),
                wide(expected[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]));
    }
  }
  EXPECT_EQ(list.row_value(0), 1000);
  EXPECT_EQ(list.row_value(1), 450);
  EXPECT_EQ(list.row_value(2), 0);
}

// The colour of a point of the task list as the control paints it into a bitmap.
class PaintedList {
 public:
  explicit PaintedList(HWND list) {
    RECT client;
    GetClientRect(list, &client);
    context_ = CreateCompatibleDC(nullptr);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = client.right;
    format.bmiHeader.biHeight = -client.bottom;  // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    bitmap_.reset(CreateDIBSection(context_, &format, DIB_RGB_COLORS, &pixels, nullptr, 0));
    const HGDIOBJ old = SelectObject(context_, bitmap_.get());
    SendMessageW(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(context_),
                 PRF_CLIENT | PRF_ERASEBKGND);
    SelectObject(context_, old);
  }
  ~PaintedList() { DeleteDC(context_); }
  PaintedList(const PaintedList&) = delete;
  PaintedList& operator=(const PaintedList&) = delete;

  COLORREF at(POINT point) {
    const HGDIOBJ old = SelectObject(context_, bitmap_.get());
    const COLORREF colour = GetPixel(context_, point.x, point.y);
    SelectObject(context_, old);
    return colour;
  }

 private:
  HDC context_ = nullptr;
  win32::UniqueBitmap bitmap_;
};

TEST_F(DownloadPageTest, ProgressCellIsDrawnAsABarFilledByItsShare) {
  click_tab(window(), control(MainWindow::kTabId), 1);
  app::DownloadView& view = running.shell().download_view();
  const std::array<app::DownloadRowTexts, 3> rows{{{"a", "mp4"}, {"b", "mp4"}, {"c", "mp4"}}};
  view.add_download_rows(rows);
  view.set_row_progress(0, {"", 1000, "", ""});
  view.set_row_progress(1, {"", 250, "", ""});
  // Row 2 has neither a share nor a text: a plain cell.
  HWND list = control(kIds.task_list);
  // New rows reach the control on a timer.
  ASSERT_TRUE(wait_until([&] { return ListView_GetItemCount(list) == 3; }));

  PaintedList painted(list);
  const auto point_in_cell = [&](int row, double share) {
    RECT cell{};
    ListView_GetSubItemRect(list, row, 3, LVIR_BOUNDS, &cell);
    return POINT{cell.left + 3 + static_cast<LONG>((cell.right - cell.left - 6) * share),
                 (cell.top + cell.bottom) / 2};
  };
  constexpr COLORREF kBar = RGB(6, 176, 37);
  EXPECT_EQ(painted.at(point_in_cell(0, 0.1)), kBar);
  EXPECT_EQ(painted.at(point_in_cell(0, 0.9)), kBar);
  EXPECT_EQ(painted.at(point_in_cell(1, 0.1)), kBar);
  EXPECT_NE(painted.at(point_in_cell(1, 0.9)), kBar);
  EXPECT_NE(painted.at(point_in_cell(2, 0.1)), kBar);
}

TEST(DownloadChoicesTest, PageStartsFromTheSettingsFileOrTheDefaults) {
  const std::wstring downloads_default = win32::DownloadChoices::default_folder();
  EXPECT_FALSE(downloads_default.empty());
  EXPECT_TRUE(downloads_default.ends_with(L"\\Torvane"));
  struct Case {
    const char* name;
    const wchar_t* file;  // nullptr: no file at all
    std::wstring folder;
    int quality;
  };
  const Case cases[] = {
      {"no file", nullptr, downloads_default, 5},
      {"both kept", L"[download]\r\nfolder=D:\\视频\\한국\r\nquality=2\r\n", L"D:\\视频\\한국", 2},
      {"quality past the end", L"[download]\r\nquality=6\r\n", downloads_default, 5},
      {"quality not a number", L"[download]\r\nquality=mp4\r\n", downloads_default, 5},
      {"quality negative", L"[download]\r\nquality=-1\r\n", downloads_default, 5},
      {"empty folder", L"[download]\r\nfolder=\r\nquality=0\r\n", downloads_default, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    const std::wstring file = (scratch.path() / "torvane.ini").wstring();
    if (c.file != nullptr) write_utf16_file(file, c.file);
    TestShell running({"http://127.0.0.1:9/", "127.0.0.1:9"}, file);
    const win32::DownloadPage& page = running.window().download_page();
    EXPECT_EQ(win32::window_text(page.folder_box), c.folder);
    EXPECT_EQ(chosen_quality(page.quality_choice), c.quality);
    EXPECT_EQ(running.shell().download_view().download_folder(), win32::utf8_from_wide(c.folder));
    // Filling the page writes nothing.
    EXPECT_EQ(fs::exists(fs::path(file)), c.file != nullptr);
  }
}

TEST(DownloadChoicesTest, ChangesAreWrittenAtOnceAndReadByTheNextWindow) {
  ScratchFolder scratch;
  // A folder of its own that does not exist yet, as %APPDATA%\Torvane at first.
  const std::wstring file = (scratch.path() / "Torvane" / "torvane.ini").wstring();
  const std::wstring folder = L"C:\\下载\\한국어 강의";  // Hangul is not in GBK
  {
    TestShell running({"http://127.0.0.1:9/", "127.0.0.1:9"}, file);
    const win32::DownloadPage& page = running.window().download_page();
    SetWindowTextW(page.folder_box, folder.c_str());  // the box tells the window, as typing does
    choose_quality(running.window().hwnd(), page.quality_choice, 1);
    const std::wstring written = read_utf16_file(file);
    EXPECT_NE(written.find(L"folder=" + folder), std::wstring::npos);
    EXPECT_NE(written.find(L"quality=1"), std::wstring::npos);
  }
  TestShell next({"http://127.0.0.1:9/", "127.0.0.1:9"}, file);
  const win32::DownloadPage& page = next.window().download_page();
  EXPECT_EQ(win32::window_text(page.folder_box), folder);
  EXPECT_EQ(chosen_quality(page.quality_choice), 1);
  EXPECT_EQ(next.shell().download_view().download_folder(), win32::utf8_from_wide(folder));
}

TEST(DownloadChoicesTest, TheUsersFileLivesUnderApplicationData) {
  const std::wstring file = win32::DownloadChoices::user_settings_file();
  EXPECT_TRUE(file.ends_with(L"\\Torvane\\torvane.ini")) << win32::utf8_from_wide(file);
}

TEST_F(DownloadPageTest, BrowseTakesTheChosenFolderAndACancelLeavesTheBox) {
  win32::FolderButtons& buttons = running.shell().folder_buttons();
  SetWindowTextW(page().folder_box, L"C:\\start");
  std::wstring asked_from;
  std::wstring answer = L"D:\\课程";
  buttons.choose_folder = [&](HWND owner, const std::wstring& start) {
    EXPECT_EQ(owner, window());
    asked_from = start;
    return answer;
  };
  running.command(static_cast<UINT>(kIds.browse_button));
  EXPECT_EQ(asked_from, L"C:\\start");
  EXPECT_EQ(win32::window_text(page().folder_box), L"D:\\课程");
  answer.clear();
  running.command(static_cast<UINT>(kIds.browse_button));
  EXPECT_EQ(win32::window_text(page().folder_box), L"D:\\课程");
}

TEST_F(DownloadPageTest, OpenFolderMakesTheFolderAndShowsIt) {
  ScratchFolder scratch;
  const fs::path folder = scratch.path() / "课程" / "第一章";
  SetWindowTextW(page().folder_box, folder.wstring().c_str());
  std::vector<std::wstring> shown;
  running.shell().folder_buttons().show_folder = [&](const std::wstring& path) {
    shown.push_back(path);
  };
  running.command(static_cast<UINT>(kIds.open_folder_button));
  EXPECT_TRUE(fs::is_directory(folder));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(fs::path(shown[0]), folder);

  // An empty box opens nothing.
  SetWindowTextW(page().folder_box, L"");
  running.command(static_cast<UINT>(kIds.open_folder_button));
  EXPECT_EQ(shown.size(), 1u);
}

}  // namespace
}  // namespace torvane::testing
