// SPDX-License-Identifier: MIT
#include "app/win32/controls.h"

#include <commctrl.h>

#include <vector>

namespace torvane::win32 {

void ReportList::add_column(int column, std::wstring_view title, int width) {
  std::wstring caption(title);
  LVCOLUMNW column_info{};
  column_info.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column_info.fmt = LVCFMT_LEFT;
  column_info.cx = width;
  column_info.pszText = caption.data();
  column_info.iSubItem = column;
  ListView_InsertColumn(list_, column, &column_info);
}

int ReportList::column_count() const { return Header_GetItemCount(ListView_GetHeader(list_)); }

int ReportList::row_count() const { return ListView_GetItemCount(list_); }

int ReportList::append_row(std::wstring_view first_column) {
  std::wstring text(first_column);
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = row_count();
  item.pszText = text.data();
  const int row = ListView_InsertItem(list_, &item);
  // The list gives new rows the unchecked image already; setting it keeps that explicit.
  if (row >= 0) ListView_SetCheckState(list_, row, FALSE);
  return row;
}

bool ReportList::has_cell(int row, int column) const {
  return row >= 0 && row < row_count() && column >= 0 && column < column_count();
}

void ReportList::set_cell(int row, int column, std::wstring_view text) {
  if (!has_cell(row, column)) return;
  std::wstring copy(text);
  ListView_SetItemText(list_, row, column, copy.data());
}

std::wstring ReportList::cell(int row, int column) const {
  if (!has_cell(row, column)) return {};
  // The list copies at most the buffer's size; grow until the text fits with room to spare.
  std::vector<wchar_t> buffer(256);
  for (;;) {
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    const auto copied = static_cast<std::size_t>(SendMessageW(
        list_, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
    if (copied + 1 < buffer.size()) return std::wstring(buffer.data(), copied);
    buffer.resize(buffer.size() * 4);
  }
}

int ReportList::check_state(int row) const {
  if (row < 0 || row >= row_count()) return -1;
  return ListView_GetCheckState(list_, static_cast<UINT>(row)) ? 1 : 0;
}

void ReportList::set_check_state(int row, bool checked) {
  if (row < 0 || row >= row_count()) return;
  ListView_SetCheckState(list_, row, checked ? TRUE : FALSE);
}

void ReportList::delete_all_rows() { ListView_DeleteAllItems(list_); }

int ReportList::current_row() const { return ListView_GetNextItem(list_, -1, LVNI_SELECTED); }

void ReportList::select_row(int row) {
  ListView_SetItemState(list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (row >= 0) {
    ListView_SetItemState(list_, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
}

void StatusBar::set_part_widths(int part_count, int width) {
  // The bar takes each part's right edge, not its width.
  std::vector<int> right_edges;
  for (int part = 1; part <= part_count; ++part) right_edges.push_back(part * width);
  SendMessageW(bar_, SB_SETPARTS, static_cast<WPARAM>(part_count),
               reinterpret_cast<LPARAM>(right_edges.data()));
}

int StatusBar::part_count() const {
  return static_cast<int>(SendMessageW(bar_, SB_GETPARTS, 0, 0));
}

void StatusBar::set_text(int part, std::wstring_view text) {
  if (part < 0 || part >= part_count()) return;
  const std::wstring copy(text);
  SendMessageW(bar_, SB_SETTEXTW, static_cast<WPARAM>(part),
               reinterpret_cast<LPARAM>(copy.c_str()));
}

std::wstring StatusBar::text(int part) const {
  if (part < 0 || part >= part_count()) return {};
  const auto length = LOWORD(SendMessageW(bar_, SB_GETTEXTLENGTHW, static_cast<WPARAM>(part), 0));
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(bar_, SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text.data()));
  text.resize(length);
  return text;
}

std::wstring window_text(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return text;
}

}  // namespace torvane::win32
