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

#include "app/shell/window_texts.h"
#include "app/win32/handles.h"
#include "app/win32/resource_ids.h"
#include "app/win32/wide_text.h"

namespace torvane::win32 {
namespace {

namespace texts = app::window_texts;

// The five lines, separated by "\r\n".
std::wstring credits_text() {
  std::wstring text;
  for (const char* line : texts::kCreditLines) {
    if (!text.empty()) text += L"\r\n";
    text += wide_from_utf8(line);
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
    const double scale =
        std::min(box_width / bitmap_->GetWidth(), box_height / bitmap_->GetHeight());
    const auto width = static_cast<INT>(bitmap_->GetWidth() * scale);
    const auto height = static_cast<INT>(bitmap_->GetHeight() * scale);
    Gdiplus::Graphics graphics(dc);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    graphics.DrawImage(
        bitmap_.get(),
        Gdiplus::Rect(box.left + (static_cast<INT>(box_width) - width) / 2,
                      box.top + (static_cast<INT>(box_height) - height) / 2, width, height));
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
  for (const wchar_t letter : wide_from_utf8(texts::kAboutCaption)) {
    words.push_back(static_cast<WORD>(letter));
  }
  words.push_back(0);
  return words;
}

HWND add_control(HWND dialog, const wchar_t* window_class, const std::wstring& text, DWORD style,
                 texts::Box box, int id) {
  HWND control = CreateWindowExW(0, window_class, text.c_str(), WS_CHILD | WS_VISIBLE | style,
                                 box.x, box.y, box.width, box.height, dialog,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
               FALSE);
  return control;
}

void build(HWND dialog) {
  // Centred on the screen at its exact outer size.
  const int x = (GetSystemMetrics(SM_CXSCREEN) - texts::kAboutOuterWidth) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - texts::kAboutOuterHeight) / 2;
  SetWindowPos(dialog, nullptr, x, y, texts::kAboutOuterWidth, texts::kAboutOuterHeight,
               SWP_NOZORDER);
  add_control(dialog, L"STATIC", L"", SS_OWNERDRAW, texts::kBannerBox, AboutLayout::kBannerId);
  add_control(dialog, L"STATIC", L"", SS_OWNERDRAW, texts::kBadgeBox, AboutLayout::kBadgeId);
  add_control(dialog, L"STATIC", credits_text(), SS_LEFT | SS_NOPREFIX, texts::kCreditsBox,
              AboutLayout::kCreditsId);
  HWND ok =
      add_control(dialog, L"BUTTON", wide_from_utf8(texts::kAboutOk), WS_TABSTOP | BS_DEFPUSHBUTTON,
                  texts::kAboutOkBox, AboutLayout::kOkButtonId);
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
