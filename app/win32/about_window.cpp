// SPDX-License-Identifier: MIT
#include "app/win32/about_window.h"

#include <objidl.h>
#include <shlwapi.h>
// GDI+'s headers use the min and max of windows.h.
#include <algorithm>
using std::max;
using std::min;
#include <gdiplus.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/win32/handles.h"
#include "app/win32/resource_ids.h"

namespace torvane::win32 {
namespace {

// Five lines, one under the other; the last one is a fixed notice.
constexpr const wchar_t* kCreditLines[] = {
    L"Torvane 课程视频地址解析工具 1.0",
    L"程序编写：Torvane 开发组",
    L"官方网站：https://torvane.example.org",
    L"Torvane 学习工具系列之一，请勿用于任何商业用途",
    L"请支持正版，软件仅供学习研究使用 下载后请24小时内删除",
};

std::wstring credits_text() {
  std::wstring text;
  for (const wchar_t* line : kCreditLines) {
    if (!text.empty()) text += L"\r\n";
    text += line;
  }
  return text;
}

// GDI+ started for its scope.
class GdiplusSession {
 public:
  GdiplusSession() {
    const Gdiplus::GdiplusStartupInput input;
    started_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
  }
  ~GdiplusSession() {
    if (started_) Gdiplus::GdiplusShutdown(token_);
  }
  GdiplusSession(const GdiplusSession&) = delete;
  GdiplusSession& operator=(const GdiplusSession&) = delete;

  bool started() const { return started_; }

 private:
  ULONG_PTR token_ = 0;
  bool started_ = false;
};

struct StreamRelease {
  void operator()(IStream* stream) const { stream->Release(); }
};

// An image stored in the program's resources. GDI+ may read the stream until the bitmap goes, so
// the image keeps both.
class ResourceImage {
 public:
  ResourceImage(HINSTANCE instance, int id) {
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));  // RCDATA
    if (found == nullptr) return;
    HGLOBAL loaded = LoadResource(instance, found);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) return;
    stream_.reset(SHCreateMemStream(static_cast<const BYTE*>(bytes),
                                    static_cast<UINT>(SizeofResource(instance, found))));
    if (!stream_) return;
    bitmap_.reset(Gdiplus::Bitmap::FromStream(stream_.get()));
    if (bitmap_ && bitmap_->GetLastStatus() != Gdiplus::Ok) bitmap_.reset();
  }

  // Draws the image as large as fits in `box`, keeping its proportions, centred.
  void draw(HDC dc, const RECT& box) const {
    if (!bitmap_) return;
    const double box_width = box.right - box.left;
    const double box_height = box.bottom - box.top;
    const double scale = std::min(box_width / bitmap_->GetWidth(), box_height / bitmap_->GetHeight());
    const auto width = static_cast<INT>(bitmap_->GetWidth() * scale);
    const auto height = static_cast<INT>(bitmap_->GetHeight() * scale);
    Gdiplus::Graphics graphics(dc);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    graphics.DrawImage(bitmap_.get(),
                       Gdiplus::Rect(box.left + (static_cast<INT>(box_width) - width) / 2,
                                     box.top + (static_cast<INT>(box_height) - height) / 2,
                                     width, height));
  }

 private:
  std::unique_ptr<IStream, StreamRelease> stream_;
  std::unique_ptr<Gdiplus::Bitmap> bitmap_;
};

// Everything one opening of the window holds; destroyed in reverse order, GDI+ last.
struct AboutState {
  HINSTANCE instance;
  GdiplusSession gdiplus;
  ResourceImage banner{instance, kAboutBannerId};
  ResourceImage badge{instance, kAboutBadgeId};
  UniqueBrush background{CreateSolidBrush(AboutLayout::kBackground)};
};

// A dialog template with no controls: they are made in pixels once the dialog exists.
std::vector<WORD> empty_dialog_template() {
  std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
  auto* header = reinterpret_cast<DLGTEMPLATE*>(words.data());
  header->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME;
  words.push_back(0);  // no menu
  words.push_back(0);  // the standard dialog class
  for (const wchar_t* title = L"关于"; *title != L'\0'; ++title) {
    words.push_back(static_cast<WORD>(*title));
  }
  words.push_back(0);
  return words;
}

HWND add_control(HWND dialog, const wchar_t* window_class, const wchar_t* text, DWORD style,
                 int x, int y, int width, int height, int id) {
  HWND control = CreateWindowExW(0, window_class, text, WS_CHILD | WS_VISIBLE | style, x, y, width,
                                 height, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
               FALSE);
  return control;
}

void build(HWND dialog) {
  // Centred on the screen at its exact outer size.
  const int x = (GetSystemMetrics(SM_CXSCREEN) - AboutLayout::kOuterWidth) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - AboutLayout::kOuterHeight) / 2;
  SetWindowPos(dialog, nullptr, x, y, AboutLayout::kOuterWidth, AboutLayout::kOuterHeight,
               SWP_NOZORDER);
  add_control(dialog, L"STATIC", L"", SS_OWNERDRAW, 8, 8, 192, 56, AboutLayout::kBannerId);
  add_control(dialog, L"STATIC", L"", SS_OWNERDRAW, 200, 8, 184, 56, AboutLayout::kBadgeId);
  add_control(dialog, L"STATIC", credits_text().c_str(), SS_LEFT | SS_NOPREFIX, 8, 80, 360, 88,
              AboutLayout::kCreditsId);
  HWND ok = add_control(dialog, L"BUTTON", L"确定(&O)", WS_TABSTOP | BS_DEFPUSHBUTTON, 312, 152,
                        72, 24, AboutLayout::kOkButtonId);
  SetFocus(ok);
}

void draw_picture(const AboutState& state, const DRAWITEMSTRUCT& item) {
  // The picture boxes take the window's colour behind their images.
  FillRect(item.hDC, &item.rcItem, state.background.get());
  const ResourceImage& image = item.CtlID == AboutLayout::kBannerId ? state.banner : state.badge;
  image.draw(item.hDC, item.rcItem);
}

INT_PTR handle(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = reinterpret_cast<AboutState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      build(dialog);
      return FALSE;  // the focus is set already
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORBTN:
      return state != nullptr ? reinterpret_cast<INT_PTR>(state->background.get()) : 0;
    case WM_CTLCOLORSTATIC: {
      // White letters with no background of their own: the window's colour shows between them.
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetTextColor(dc, RGB(255, 255, 255));
      SetBkMode(dc, TRANSPARENT);
      return state != nullptr ? reinterpret_cast<INT_PTR>(state->background.get()) : 0;
    }
    case WM_DRAWITEM:
      if (state == nullptr) return FALSE;
      draw_picture(*state, *reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wparam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK about_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // No exception leaves a dialog procedure.
  try {
    return handle(dialog, message, wparam, lparam);
  } catch (...) {
    return FALSE;
  }
}

}  // namespace

void open_about_window(HWND owner) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  const auto state = std::make_unique<AboutState>(instance);
  const std::vector<WORD> dialog_template = empty_dialog_template();
  DialogBoxIndirectParamW(instance, reinterpret_cast<const DLGTEMPLATE*>(dialog_template.data()),
                          owner, &about_procedure, reinterpret_cast<LPARAM>(state.get()));
}

}  // namespace torvane::win32
