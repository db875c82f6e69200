// SPDX-License-Identifier: MIT
#include "app/win32/main_window.h"

#include <commctrl.h>

#include <optional>
#include <string>

#include "app/shell/list_menu_items.h"
#include "app/shell/window_texts.h"
#include "app/win32/resource_ids.h"
#include "app/win32/wide_text.h"

namespace torvane::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"TorvaneMainWindow";

namespace texts = app::window_texts;

void register_window_class(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  // A class that is already registered, for example by an earlier MainWindow in this process, is
  // reused, so a second window does not fail at registration.
  if (GetClassInfoExW(instance, kWindowClass, &existing)) return;
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconId));
  window_class.hIconSm = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                 GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // System colour brushes are given as the colour index plus one, so the client area paints in the
  // button-face colour.
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kWindowClass;
  RegisterClassExW(&window_class);
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance) : instance_(instance) {
  register_window_class(instance_, &MainWindow::window_proc);
  // A fixed frame with a system menu and a minimise button only; the outer size is exact.
  constexpr DWORD kStyle =
      WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  // `this` is passed as the create parameter; window_proc stores it and sets window_ while
  // handling WM_NCCREATE, so the returned handle is not needed here.
  CreateWindowExW(0, kWindowClass, wide_from_utf8(texts::kCaption).c_str(), kStyle, CW_USEDEFAULT,
                  CW_USEDEFAULT, texts::kOuterWidth, texts::kOuterHeight, nullptr, nullptr,
                  instance_, this);
  // If the window could not be made, no menus or controls are built and window_ stays null.
  if (window_ == nullptr) return;
  create_menus();
  create_controls();
}

MainWindow::~MainWindow() {
  // Clearing the callbacks first means the WM_DESTROY sent by DestroyWindow below calls no shell
  // command on an object that is being torn down.
  commands_ = {};
  // window_ is null after WM_NCDESTROY, so a window the user has already closed is not destroyed a
  // second time.
  if (window_ != nullptr) DestroyWindow(window_);
}

void MainWindow::show_centred() {
  // Centres the fixed outer size: a 1920-pixel screen and a 500-pixel width would give x = 710.
  const int x = (GetSystemMetrics(SM_CXSCREEN) - texts::kOuterWidth) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - texts::kOuterHeight) / 2;
  SetWindowPos(window_, nullptr, x, y, texts::kOuterWidth, texts::kOuterHeight,
               SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
}

HWND MainWindow::child(DWORD ex_style, const wchar_t* window_class, const char* text_utf8,
                       DWORD style, app::window_texts::Box box, int id) {
  // Every child gets WS_CHILD and WS_VISIBLE. The id passed in the menu slot becomes the control
  // id that comes back in WM_COMMAND's low word and in NMHDR::idFrom.
  HWND control =
      CreateWindowExW(ex_style, window_class, wide_from_utf8(text_utf8).c_str(),
                      WS_CHILD | WS_VISIBLE | style, box.x, box.y, box.width, box.height, window_,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
  // The stock GUI font is shared and never deleted; FALSE asks for no immediate redraw.
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
               FALSE);
  return control;
}

void MainWindow::create_controls() {
  // 标签1
  child(0, L"STATIC", texts::kAddressLabel, SS_LEFT, texts::kAddressLabelBox, kLabelId);
  // 编辑框_视频地址: locked until the start-up check has finished.
  address_box_ = child(WS_EX_CLIENTEDGE, L"EDIT", "", WS_TABSTOP | WS_DISABLED | ES_AUTOHSCROLL,
                       texts::kAddressBoxBox, kAddressBoxId);
  // 按钮_解析
  parse_button_ = child(0, L"BUTTON", texts::kParseButton, WS_TABSTOP | BS_PUSHBUTTON,
                        texts::kParseButtonBox, kParseButtonId);
  // 选择夹1, with the result list's page first and current, then the download and account pages.
  tab_ = child(0, WC_TABCONTROLW, "", WS_CLIPSIBLINGS, texts::kTabsBox, kTabId);
  int page_index = 0;
  // Pages are inserted as indices 0, 1 and 2 in this order. show_page maps these indices to the
  // result list, DownloadPage::kPageIndex (1) and the account page.
  for (const char* title : {texts::kTabPage, texts::kDownloadTabPage, texts::kAccountTabPage}) {
    TCITEMW page{};
    page.mask = TCIF_TEXT;
    std::wstring page_title = wide_from_utf8(title);
    // The tab item takes a writable pointer, so the converted title is kept in a named string that
    // outlives the insert.
    page.pszText = page_title.data();
    TabCtrl_InsertItem(tab_, page_index++, &page);
  }
  // The pages are built after the tab exists and before it is sent to the bottom, so all of their
  // controls end up above it.
  create_result_list();
  create_download_page();
  create_account_page();
  // Under every control standing on its pages, which it would otherwise draw over; the order
  // of the others, which Tab follows, stays as they were made.
  SetWindowPos(tab_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  create_status_bar();
}

void MainWindow::create_result_list() {
  // 超级列表框_批量解析列表, at (9, 26) on the tab's page. It is the main window's child rather
  // than the tab's, so its notifications reach this window procedure.
  // Owner data: the list asks ReportList for what it draws (see report_list.h).
  constexpr DWORD kStyle = WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL |
                           LVS_SHOWSELALWAYS | LVS_NOSORTHEADER;
  const texts::Box on_page = texts::kResultListBox;
  // Page coordinates become window coordinates by adding the tab control's origin: with the tab at
  // (5, 30), the page's (9, 26) lands at (14, 56).
  HWND list = child(
      WS_EX_CLIENTEDGE, WC_LISTVIEWW, "", kStyle,
      {texts::kTabsBox.x + on_page.x, texts::kTabsBox.y + on_page.y, on_page.width, on_page.height},
      kListId);
  // Unlike the task list, this list shows check boxes, one per row.
  constexpr DWORD kExtended = LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES;
  ListView_SetExtendedListViewStyleEx(list, kExtended, kExtended);
  ListView_SetBkColor(list, RGB(255, 255, 255));
  ListView_SetTextBkColor(list, RGB(255, 255, 255));
  ListView_SetTextColor(list, RGB(0, 0, 0));
  list_.attach(list);
  // Column n of the control is entry n of kListColumns.
  for (int column = 0; column < texts::kColumnCount; ++column) {
    const texts::ListColumn& list_column = texts::kListColumns[static_cast<std::size_t>(column)];
    list_.add_column(column, wide_from_utf8(list_column.title), list_column.width);
  }
  // Above the tab control, which would otherwise draw its page over the list.
  SetWindowPos(list, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

HWND MainWindow::child_on_page(DWORD ex_style, const wchar_t* window_class, const char* text_utf8,
                               DWORD style, texts::Box on_page, int id) {
  // Applies the same offset the result list gets: page coordinates plus the tab control's origin.
  return child(
      ex_style, window_class, text_utf8, style,
      {texts::kTabsBox.x + on_page.x, texts::kTabsBox.y + on_page.y, on_page.width, on_page.height},
      id);
}

void MainWindow::create_download_page() {
  // The page builders receive this adapter, so every box they pass is relative to the page.
  const DownloadPage::MakeChild make_child = [this](DWORD ex_style, const wchar_t* window_class,
                                                    const char* text_utf8, DWORD style,
                                                    texts::Box on_page, int id) {
    return child_on_page(ex_style, window_class, text_utf8, style, on_page, id);
  };
  download_page_ = DownloadPage::build(make_child, kDownloadPageIds, tasks_);
}

void MainWindow::create_account_page() {
  const AccountPage::MakeChild make_child = [this](DWORD ex_style, const wchar_t* window_class,
                                                   const char* text_utf8, DWORD style,
                                                   texts::Box on_page, int id) {
    return child_on_page(ex_style, window_class, text_utf8, style, on_page, id);
  };
  account_page_ = AccountPage::build(make_child, kAccountPageIds);
}

void MainWindow::show_page(int index) {
  // Indices beyond the account page, and the -1 that a tab control with nothing selected returns,
  // are ignored.
  if (index < 0 || index > AccountPage::kPageIndex) return;
  // Setting the selection from code sends no TCN_SELCHANGE, so calling this from on_notify does
  // not loop.
  TabCtrl_SetCurSel(tab_, index);
  // Each page is shown or hidden by comparing index with its own page index; the result list's
  // page is 0.
  ShowWindow(list_.hwnd(), index == 0 ? SW_SHOW : SW_HIDE);
  download_page_.show(index == DownloadPage::kPageIndex);
  account_page_.show(index == AccountPage::kPageIndex);
}

void MainWindow::create_status_bar() {
  // 状态条_提示: the bar places itself along the bottom of the client area.
  status_bar_ = child(0, STATUSCLASSNAMEW, "", 0, {0, 365, 492, 20}, kStatusBarId);
  StatusBar bar(status_bar_);
  // The number of parts follows kInitialStatus, and part n starts with text n from it.
  const auto parts = static_cast<int>(texts::kInitialStatus.size());
  bar.set_part_widths(parts, texts::kStatusPartWidth);
  for (int part = 0; part < parts; ++part) {
    bar.set_text(part, wide_from_utf8(texts::kInitialStatus[static_cast<std::size_t>(part)]));
  }
}

void MainWindow::create_menus() {
  // "菜单" > "关于(&A)" is the bar's only menu.
  HMENU bar = CreateMenu();
  HMENU main_menu = CreatePopupMenu();
  AppendMenuW(main_menu, MF_STRING, kAboutCommand, wide_from_utf8(texts::kAboutItem).c_str());
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(main_menu),
              wide_from_utf8(texts::kMenu).c_str());
  // Once attached, the bar and its popup belong to the window and are destroyed with it. The
  // right-click menu below is never attached, so list_menu_ owns it.
  SetMenu(window_, bar);

  // "右键菜单", never in the bar: its items in table order, each submenu where its first item is.
  list_menu_.reset(CreatePopupMenu());
  HMENU submenu = nullptr;
  const char* submenu_title = nullptr;
  const auto items = app::list_menu_items();
  for (std::size_t index = 0; index < items.size(); ++index) {
    const app::ListMenuItem& item = items[index];
    // A command id is the item's table index offset by kFirstListItem; on_command and
    // track_list_menu subtract the offset again.
    const UINT id = kFirstListItem + static_cast<UINT>(index);
    const std::wstring text = wide_from_utf8(item.text_utf8);
    // A plain item closes any open submenu, so a later item naming the same submenu starts a new
    // one: A, B in X, C in X, D, E in X gives A, X{B, C}, D, X{E}.
    if (item.submenu_utf8 == nullptr) {
      submenu = nullptr;
      submenu_title = nullptr;
      AppendMenuW(list_menu_.get(), MF_STRING, id, text.c_str());
      continue;
    }
    // Titles are compared as pointers, so only neighbouring items that share the same title
    // pointer go into one submenu.
    if (submenu == nullptr || submenu_title != item.submenu_utf8) {
      submenu = CreatePopupMenu();
      submenu_title = item.submenu_utf8;
      AppendMenuW(list_menu_.get(), MF_POPUP, reinterpret_cast<UINT_PTR>(submenu),
                  wide_from_utf8(item.submenu_utf8).c_str());
    }
    AppendMenuW(submenu, MF_STRING, id, text.c_str());
  }
}

int MainWindow::track_list_menu(POINT at) {
  // The picked command comes back here instead of as WM_COMMAND, so it runs after the menu has
  // closed; dismissing the menu gives 0.
  SetForegroundWindow(window_);
  const BOOL picked =
      TrackPopupMenu(list_menu_.get(),
                     TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
                     at.x, at.y, 0, window_, nullptr);
  const auto count = static_cast<int>(app::list_menu_items().size());
  // Maps the id back to a table index, so kFirstListItem + 3 gives 3; a dismissed menu (0) or an
  // id outside the table gives -1.
  const int index = picked - static_cast<int>(kFirstListItem);
  return picked != 0 && index >= 0 && index < count ? index : -1;
}

LRESULT CALLBACK MainWindow::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The creation message carries the `this` passed to CreateWindowExW; from then on every message
  // finds the object through GWLP_USERDATA.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY find no object and get default
  // handling.
  if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  // No exception leaves a window procedure: the system's code between here and the message
  // loop cannot pass one on.
  try {
    return self->handle(message, wparam, lparam);
  } catch (...) {
    return 0;
  }
}

LRESULT MainWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kRunMessage:
      // lparam points at a caller's std::function that must stay alive until this returns; a zero
      // lparam is ignored.
      if (lparam != 0) (*reinterpret_cast<const std::function<void()>*>(lparam))();
      return 0;
    case kRunPostedMessage:
      if (run_posted_hook_) run_posted_hook_();
      return 0;
    case WM_COMMAND:
      on_command(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_NOTIFY:
      return on_notify(*reinterpret_cast<NMHDR*>(lparam));
    case WM_SIZE:
      // The status bar keeps itself along the bottom edge.
      SendMessageW(status_bar_, WM_SIZE, 0, 0);
      return 0;
    case WM_DESTROY:
      if (commands_.closed) commands_.closed();
      return 0;
    case WM_NCDESTROY: {
      // The handle is copied before window_ is cleared because the default procedure still needs
      // it below.
      HWND window = window_;
      // Clearing the stored pointer and window_ lets the destructor skip DestroyWindow and keeps
      // any later message away from this object.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window_ = nullptr;
      if (destroyed_hook_) destroyed_hook_();
      return DefWindowProcW(window, message, wparam, lparam);
    }
    default:
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

void MainWindow::on_command(WORD id, WORD code) {
  // Checks run in a fixed order and stop at the first match, so an id claimed by a page is never
  // taken as a menu item.
  if (id == kParseButtonId && code == BN_CLICKED) {
    if (commands_.parse) commands_.parse();
    return;
  }
  if (on_download_page_command(id, code)) return;
  if (on_account_page_command(id, code)) return;
  if (id == kAboutCommand) {
    if (commands_.about) commands_.about();
    return;
  }
  const std::size_t count = app::list_menu_items().size();
  // A menu id becomes its table index again by subtracting kFirstListItem, so kFirstListItem + 2
  // runs item 2.
  if (id >= kFirstListItem && id < kFirstListItem + count && commands_.list_item) {
    commands_.list_item(id - kFirstListItem);
  }
}

bool MainWindow::on_download_page_command(WORD id, WORD code) {
  const auto run = [](const std::function<void()>& command) {
    if (command) command();
    // A matching control counts as handled even when no callback is set, so on_command stops
    // looking.
    return true;
  };
  constexpr DownloadPage::Ids kIds = kDownloadPageIds;
  if (id == kIds.browse_button && code == BN_CLICKED) return run(commands_.browse);
  if (id == kIds.stop_button && code == BN_CLICKED) return run(commands_.stop);
  if (id == kIds.open_folder_button && code == BN_CLICKED) return run(commands_.open_folder);
  // EN_CHANGE also arrives when code sets the box's text, as load_into and browse do, so
  // folder_changed runs then too. CB_SETCURSEL, by contrast, raises no CBN_SELCHANGE.
  if (id == kIds.folder_box && code == EN_CHANGE) return run(commands_.folder_changed);
  if (id == kIds.quality_choice && code == CBN_SELCHANGE) return run(commands_.quality_changed);
  return false;
}

bool MainWindow::on_account_page_command(WORD id, WORD code) {
  // Only push-button clicks are looked at here; any other notification code is left to the rest of
  // on_command.
  if (code != BN_CLICKED) return false;
  const auto run = [](const std::function<void()>& command) {
    if (command) command();
    return true;
  };
  constexpr AccountPage::Ids kIds = kAccountPageIds;
  if (id == kIds.sign_out_button) return run(commands_.sign_out);
  if (id == kIds.firefox_button) return run(commands_.firefox_sign_in);
  if (id == kIds.import_button) return run(commands_.import_cookies);
  if (id == kIds.paste_sign_in_button) return run(commands_.paste_sign_in);
  return false;
}

LRESULT MainWindow::on_notify(NMHDR& header) {
  if (header.hwndFrom == list_.hwnd()) {
    // A notification the result list does not answer falls through, so its right-click can still
    // reach the menu check below.
    if (const std::optional<LRESULT> answer = list_.notify(header)) return *answer;
  }
  if (header.hwndFrom == tasks_.hwnd()) {
    // The progress cell sees the task list's notifications first. Whatever neither it nor tasks_
    // answers gets 0 and never reaches the later checks.
    if (const std::optional<LRESULT> answer = progress_cell_.notify(header)) return *answer;
    if (const std::optional<LRESULT> answer = tasks_.notify(header)) return *answer;
    return 0;
  }
  if (header.hwndFrom == tab_ && header.code == TCN_SELCHANGE) {
    // The user changed tab, so the page controls follow the new selection.
    show_page(TabCtrl_GetCurSel(tab_));
    return 0;
  }
  if (header.idFrom == kListId && header.code == NM_RCLICK && commands_.list_menu) {
    // The list reports where the click was, in its own client area.
    POINT pointer = reinterpret_cast<const NMITEMACTIVATE&>(header).ptAction;
    // The point is converted to screen coordinates, which the popup menu's position needs.
    ClientToScreen(header.hwndFrom, &pointer);
    commands_.list_menu(pointer);
  }
  return 0;
}

}  // namespace torvane::win32
