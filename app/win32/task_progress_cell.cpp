// SPDX-License-Identifier: MIT
#include "app/win32/task_progress_cell.h"

#include <algorithm>
#include <string>

namespace torvane::win32 {
namespace {

// Bar fill colour; it and the frame colour are set on the context's DC brush, so no brush is
// created for them.
constexpr COLORREF kBarColour = RGB(6, 176, 37);
constexpr COLORREF kFrameColour = RGB(188, 188, 188);
// A cell under 2 × kInset pixels wide or high gives an empty frame, and painting then stops after
// the background is cleared.
constexpr int kInset = 2;  // between the cell's edge and the bar's frame

}  // namespace

std::optional<LRESULT> TaskProgressCell::notify(NMHDR& header) const {
  if (header.hwndFrom != list_.hwnd() || header.code != NM_CUSTOMDRAW) return std::nullopt;
  auto& draw = reinterpret_cast<NMLVCUSTOMDRAW&>(header);
  switch (draw.nmcd.dwDrawStage) {
    // Each stage asks for the next: item notifications here, then sub-item notifications at
    // CDDS_ITEMPREPAINT. Without both answers the sub-item stage never arrives.
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
      const int row = static_cast<int>(draw.nmcd.dwItemSpec);
      // Other columns, and rows outside the list's own row count, are left to the list's default
      // drawing.
      if (draw.iSubItem != column_ || row < 0 || row >= list_.row_count()) return CDRF_DODEFAULT;
      // A value of 0 or less with an empty text keeps the plain look. A value of 0 with the text
      // "0%" still gets an empty framed bar.
      if (list_.row_value(row) <= 0 && list_.cell(row, column_).empty()) return CDRF_DODEFAULT;
      paint(draw);
      // Default drawing is skipped because paint has covered the whole cell itself.
      return CDRF_SKIPDEFAULT;
    }
    default:
      return CDRF_DODEFAULT;
  }
}

void TaskProgressCell::paint(const NMLVCUSTOMDRAW& draw) const {
  const int row = static_cast<int>(draw.nmcd.dwItemSpec);
  RECT cell{};
  if (!ListView_GetSubItemRect(list_.hwnd(), row, column_, LVIR_BOUNDS, &cell)) return;
  HDC context = draw.nmcd.hdc;
  // The background is cleared first, since the list draws nothing under this cell once default
  // drawing is skipped.
  FillRect(context, &cell, GetSysColorBrush(COLOR_WINDOW));

  RECT frame{cell.left + kInset, cell.top + kInset, cell.right - kInset, cell.bottom - kInset};
  if (frame.right <= frame.left || frame.bottom <= frame.top) return;
  // The context's own brush, recoloured: nothing is made or freed for each cell painted.
  const auto dc_brush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
  const COLORREF old_brush_colour = SetDCBrushColor(context, kFrameColour);
  FrameRect(context, &frame, dc_brush);
  // Out-of-range values are clamped: 1200 draws a full bar and -5 draws an empty one.
  const int value = std::clamp(list_.row_value(row), 0, kFull);
  RECT bar{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
  // The filled width is the inner width scaled by value / kFull. For example, an inner width of
  // 100 px with a value of 450 gives 100 * 450 / 1000 = 45 px.
  bar.right = bar.left + static_cast<LONG>((bar.right - bar.left) * value / kFull);
  if (bar.right > bar.left) {
    SetDCBrushColor(context, kBarColour);
    FillRect(context, &bar, dc_brush);
  }
  // The brush colour is put back so that later drawing on this context finds it as it was.
  SetDCBrushColor(context, old_brush_colour);

  std::wstring text = list_.cell(row, column_);
  if (text.empty()) return;
  // Transparent mode lets the bar show through behind the centred text. DT_NOPREFIX keeps any '&'
  // literal.
  const int old_mode = SetBkMode(context, TRANSPARENT);
  const COLORREF old_colour = SetTextColor(context, RGB(0, 0, 0));
  DrawTextW(context, text.data(), static_cast<int>(text.size()), &frame,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SetTextColor(context, old_colour);
  SetBkMode(context, old_mode);
}

}  // namespace torvane::win32
