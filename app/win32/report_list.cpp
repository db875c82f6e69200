// SPDX-License-Identifier: MIT
#include "app/win32/report_list.h"

#include <algorithm>
#include <cwctype>
#include <utility>

namespace torvane::win32 {
namespace {

constexpr UINT_PTR kSubclassId = 1;
constexpr UINT_PTR kNewRowsTimer = 0x7456;  // apart from the IDs the control uses itself
// State images of a list with check boxes: 1 is the empty box, 2 the ticked one.
constexpr UINT kUnchecked = 1;
constexpr UINT kChecked = 2;

}  // namespace

ReportList::~ReportList() {
  if (list_ != nullptr && IsWindow(list_)) {
    RemoveWindowSubclass(list_, &ReportList::list_proc, kSubclassId);
  }
}

void ReportList::attach(HWND list, bool check_boxes) {
  list_ = list;
  check_boxes_ = check_boxes;
  // The check boxes are drawn from the rows here as well as the texts.
  if (check_boxes_) ListView_SetCallbackMask(list_, LVIS_STATEIMAGEMASK);
  SetWindowSubclass(list_, &ReportList::list_proc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

void ReportList::add_column(int column, std::wstring_view title, int width) {
  std::wstring caption(title);
  LVCOLUMNW column_info{};
  column_info.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column_info.fmt = LVCFMT_LEFT;
  column_info.cx = width;
  column_info.pszText = caption.data();
  column_info.iSubItem = column;
  if (ListView_InsertColumn(list_, column, &column_info) >= 0) ++column_count_;
  for (Row& row : rows_) row.cells.resize(static_cast<std::size_t>(column_count_));
}

int ReportList::append_row(std::wstring_view first_column) {
  Row row;
  row.cells.resize(static_cast<std::size_t>(std::max(column_count_, 1)));
  row.cells[0] = first_column;
  rows_.push_back(std::move(row));
  if (batch_depth_ == 0) show_changes();
  return row_count() - 1;
}

bool ReportList::has_cell(int row, int column) const {
  return row >= 0 && row < row_count() && column >= 0 && column < column_count();
}

void ReportList::set_cell(int row, int column, std::wstring_view text) {
  if (!has_cell(row, column)) return;
  rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)] = text;
  row_changed(row);
}

std::wstring ReportList::cell(int row, int column) const {
  if (!has_cell(row, column)) return {};
  return rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)];
}

int ReportList::row_value(int row) const {
  return row >= 0 && row < row_count() ? rows_[static_cast<std::size_t>(row)].value : 0;
}

void ReportList::set_row_value(int row, int value) {
  if (row < 0 || row >= row_count()) return;
  Row& changed = rows_[static_cast<std::size_t>(row)];
  if (changed.value == value) return;
  changed.value = value;
  row_changed(row);
}

int ReportList::check_state(int row) const {
  if (row < 0 || row >= row_count()) return -1;
  return rows_[static_cast<std::size_t>(row)].checked ? 1 : 0;
}

void ReportList::set_check_state(int row, bool checked) {
  if (row < 0 || row >= row_count()) return;
  rows_[static_cast<std::size_t>(row)].checked = checked;
  row_changed(row);
}

void ReportList::delete_all_rows() {
  // The control forgets its selection with its rows.
  ListView_DeleteAllItems(list_);
  rows_.clear();
  shown_rows_ = 0;
  rows_shown_at_ = 0;  // the first rows of a new list show at once
  if (new_rows_timer_) KillTimer(list_, kNewRowsTimer);
  new_rows_timer_ = false;
  first_stale_row_ = last_stale_row_ = -1;
}

int ReportList::current_row() const {
  // The control's selection is of rows it has been told of, which are never more than these.
  const int row = ListView_GetNextItem(list_, -1, LVNI_SELECTED);
  return row < row_count() ? row : -1;
}

void ReportList::select_row(int row) {
  if (count_stale()) show_row_count();  // the control must know the row to select it
  ListView_SetItemState(list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (row >= 0 && row < row_count()) {
    ListView_SetItemState(list_, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
}

void ReportList::row_changed(int row) {
  first_stale_row_ = first_stale_row_ < 0 ? row : std::min(first_stale_row_, row);
  last_stale_row_ = std::max(last_stale_row_, row);
  if (batch_depth_ == 0) show_changes();
}

void ReportList::show_changes() {
  if (count_stale()) {
    const ULONGLONG since = GetTickCount64() - rows_shown_at_;
    if (since >= kNewRowsInterval) {
      show_row_count();
    } else if (!new_rows_timer_) {
      new_rows_timer_ = true;
      SetTimer(list_, kNewRowsTimer, static_cast<UINT>(kNewRowsInterval - since), nullptr);
    }
  }
  if (first_stale_row_ < 0) return;
  // Rows out of sight are drawn from the rows here when they come into sight, and rows the
  // control has not been told of yet are drawn when it is; asking the control to redraw them
  // would cost as much as a visible one and show nothing.
  const int top = ListView_GetTopIndex(list_);
  const int bottom = top + ListView_GetCountPerPage(list_);  // with a partly shown last row
  const int first = std::max(first_stale_row_, top);
  const int last = std::min({last_stale_row_, bottom, shown_rows_ - 1});
  first_stale_row_ = last_stale_row_ = -1;
  if (first <= last) ListView_RedrawItems(list_, first, last);
}

void ReportList::show_row_count() {
  if (new_rows_timer_) KillTimer(list_, kNewRowsTimer);
  new_rows_timer_ = false;
  // Only the new rows' places need drawing, and the view stays where the user has it.
  ListView_SetItemCountEx(list_, row_count(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  shown_rows_ = row_count();
  rows_shown_at_ = GetTickCount64();
}

std::optional<LRESULT> ReportList::notify(NMHDR& header) {
  if (header.code == LVN_ODFINDITEMW) {
    // Typing in the list looks for a row by its first column, as a list holding its own rows
    // would; left unanswered, the parent's 0 would send the user to the first row every time.
    const LVFINDINFOW& wanted = reinterpret_cast<NMLVFINDITEMW&>(header).lvfi;
    if ((wanted.flags & (LVFI_STRING | LVFI_PARTIAL)) == 0 || wanted.psz == nullptr) return -1;
    return find_row(wanted.psz, (wanted.flags & LVFI_PARTIAL) != 0,
                    reinterpret_cast<NMLVFINDITEMW&>(header).iStart);
  }
  if (header.code != LVN_GETDISPINFOW) return std::nullopt;
  LVITEMW& item = reinterpret_cast<NMLVDISPINFOW&>(header).item;
  if (item.iItem < 0 || item.iItem >= row_count()) return 0;
  const Row& row = rows_[static_cast<std::size_t>(item.iItem)];
  if ((item.mask & LVIF_TEXT) != 0 && item.pszText != nullptr && item.cchTextMax > 0) {
    // The control's buffer bounds what is drawn; a longer text is cut to fit.
    const std::wstring empty;
    const std::wstring& text = has_cell(item.iItem, item.iSubItem)
                                   ? row.cells[static_cast<std::size_t>(item.iSubItem)]
                                   : empty;
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(item.cchTextMax - 1));
    std::copy_n(text.data(), length, item.pszText);
    item.pszText[length] = L'\0';
  }
  if ((item.mask & LVIF_STATE) != 0 && check_boxes_) {
    item.state = (item.state & ~LVIS_STATEIMAGEMASK) |
                 INDEXTOSTATEIMAGEMASK(row.checked ? kChecked : kUnchecked);
    item.stateMask |= LVIS_STATEIMAGEMASK;
  }
  return 0;
}

int ReportList::find_row(std::wstring_view prefix, bool partial, int start) const {
  const int rows = std::min(shown_rows_, row_count());  // the control can select no others
  if (rows <= 0 || prefix.empty()) return -1;
  const auto same = [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); };
  for (int step = 0; step < rows; ++step) {
    const int row = ((start < 0 ? 0 : start % rows) + step) % rows;
    const std::wstring& first = rows_[static_cast<std::size_t>(row)].cells[0];
    if (first.size() < prefix.size() || (!partial && first.size() != prefix.size())) continue;
    if (std::equal(prefix.begin(), prefix.end(), first.begin(), same)) return row;
  }
  return -1;
}

bool ReportList::toggle_from_click(LPARAM lparam) {
  if (!check_boxes_) return false;
  LVHITTESTINFO hit{};
  hit.pt = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  const int row = ListView_HitTest(list_, &hit);
  // A full-row list reports a point on the row's texts as on the whole item, the check box's
  // bit among the others; only that bit alone is the check box itself.
  if (row < 0 || row >= row_count() || (hit.flags & LVHT_ONITEM) != LVHT_ONITEMSTATEICON) {
    return false;
  }
  SetFocus(list_);
  set_check_state(row, check_state(row) == 0);
  return true;
}

bool ReportList::toggle_current_row() {
  if (!check_boxes_) return false;
  const int row = current_row();
  if (row < 0) return false;
  set_check_state(row, check_state(row) == 0);
  return true;
}

LRESULT CALLBACK ReportList::list_proc(HWND list, UINT message, WPARAM wparam, LPARAM lparam,
                                       UINT_PTR, DWORD_PTR self_pointer) {
  auto* self = reinterpret_cast<ReportList*>(self_pointer);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (self->toggle_from_click(lparam)) return 0;
      break;
    case WM_KEYDOWN:
      if (wparam == VK_SPACE && self->toggle_current_row()) return 0;
      break;
    case WM_TIMER:
      if (wparam != kNewRowsTimer) break;
      self->show_row_count();
      return 0;
    case WM_CHAR:
      // The space that flipped a mark is not also a search for rows starting with a space.
      if (wparam == L' ') return 0;
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(list, &ReportList::list_proc, kSubclassId);
      self->list_ = nullptr;
      break;
    default:
      break;
  }
  return DefSubclassProc(list, message, wparam, lparam);
}

}  // namespace torvane::win32
