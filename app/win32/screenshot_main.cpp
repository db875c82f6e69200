// SPDX-License-Identifier: MIT
// Writes a picture of the Win32 main window with a resolved demo course: it serves the demo
// platform in-process, pastes a course address, waits for the parse to finish and copies the
// window's pixels from the screen into a PNG file through GDI+. A second file, when named, gets
// the download page with the course half downloaded; a third the account page, signed in with the
// demo platform's made-up session.
#include <windows.h>
// GDI+'s headers use the min and max of windows.h.
#include <algorithm>
using std::max;
using std::min;
#include <commctrl.h>
#include <gdiplus.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/half_downloaded_scene.h"
#include "app/win32/controls.h"
#include "app/win32/handles.h"
#include "app/win32/message_loop.h"
#include "app/win32/wide_text.h"
#include "app/win32/window_shell.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"

namespace {

bool wait_until(const std::function<bool()>& done) {
  return torvane::win32::run_messages_until(done, 60000);
}

bool png_encoder(CLSID& encoder) {
  UINT count = 0;
  UINT size = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
  std::vector<unsigned char> buffer(size);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, size, encoders) != Gdiplus::Ok) return false;
  for (UINT index = 0; index < count; ++index) {
    if (std::wstring(encoders[index].MimeType) == L"image/png") {
      encoder = encoders[index].Clsid;
      return true;
    }
  }
  return false;
}

// The window as it stands on the screen, frame included.
bool save_window(HWND window, const std::wstring& path) {
  RECT outer;
  GetWindowRect(window, &outer);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  torvane::win32::UniqueBitmap bitmap(CreateCompatibleBitmap(screen, width, height));
  HGDIOBJ old = SelectObject(memory, bitmap.get());
  BitBlt(memory, 0, 0, width, height, screen, outer.left, outer.top, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

  CLSID encoder;
  if (!png_encoder(encoder)) return false;
  Gdiplus::Bitmap picture(bitmap.get(), nullptr);
  return picture.Save(path.c_str(), &encoder, nullptr) == Gdiplus::Ok;
}

// Draws the window completely, lets it settle, and saves its pixels.
bool save_when_drawn(HWND window, const char* path) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  const ULONGLONG settle = GetTickCount64() + 1500;
  wait_until([&] { return GetTickCount64() >= settle; });
  if (save_window(window, torvane::win32::wide_from_utf8(path))) return true;
  std::fprintf(stderr, "screenshot: cannot write %s\n", path);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s OUTPUT.png [DOWNLOAD_PAGE.png [ACCOUNT_PAGE.png]]\n", argv[0]);
    return 2;
  }
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES |
                                                     ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  torvane::win32::install_pending_events_hook();
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);

  // The port of `make run`, so the picture shows the address a user pastes; any port if taken.
  auto demo = torvane::tools::DemoPlatform::on_port_or_any(18080);
  torvane::tools::DemoPlatform& platform = *demo;
  if (!platform.listening()) {
    std::fprintf(stderr, "screenshot: demo platform: %s\n", platform.error().c_str());
    return 1;
  }
  torvane::course::SoftwareInfo software_info;
  torvane::text::Text course_id;
  bool check_all_next = false;
  // The window remembers the download page's choices and the sign-in; the picture neither reads
  // nor changes the user's, and shows a made-up Firefox profile.
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() /
      ("torvane-screenshot-" + std::to_string(GetCurrentProcessId()));
  const std::filesystem::path firefox_root = scratch / "firefox";
  std::filesystem::create_directories(firefox_root);
  std::ofstream(firefox_root / "profiles.ini", std::ios::binary)
      << "[Profile0]\nName=default-release\nIsRelative=1\nPath=Profiles/demo.default-release\n"
         "Default=1\n";
  auto shell = std::make_unique<torvane::win32::WindowShell>(
      GetModuleHandleW(nullptr), torvane::app::ShellState{software_info, course_id, check_all_next},
      torvane::course::BuildSettings{platform.announcement_url(), platform.platform_host()},
      (scratch / "torvane.ini").wstring(),
      torvane::app::SignInPlaces{scratch / "account", {firefox_root}});
  torvane::win32::MainWindow& window = shell->window();
  shell->start();
  if (!wait_until([&] { return IsWindowEnabled(window.address_box()) != FALSE; })) {
    std::fprintf(stderr, "screenshot: the start-up check did not finish\n");
    return 1;
  }
  const std::string page = platform.course_page_url(torvane::tools::kDemoCourseId);
  SetWindowTextW(window.address_box(), torvane::win32::wide_from_utf8(page).c_str());
  SendMessageW(window.hwnd(), WM_COMMAND,
               MAKEWPARAM(torvane::win32::MainWindow::kParseButtonId, BN_CLICKED), 0);
  const std::wstring done = torvane::win32::wide_from_utf8("全部解析完成");
  if (!wait_until([&] {
        const std::wstring hint = window.status_bar().text(0);
        return hint.size() >= done.size() && hint.ends_with(done);
      })) {
    std::fprintf(stderr, "screenshot: the parse did not finish\n");
    return 1;
  }
  shell->wait_for_parse_workers();
  // A checked row and a selected one, as a user would leave them before copying.
  torvane::win32::ReportList& list = window.result_list();
  list.set_check_state(0, true);
  list.set_check_state(2, true);
  list.select_row(1);
  SetForegroundWindow(window.hwnd());
  SetFocus(list.hwnd());
  bool saved = save_when_drawn(window.hwnd(), argv[1]);
  if (saved && argc >= 3) {
    SetWindowTextW(window.download_page().folder_box, LR"(C:\Users\student\Downloads\Torvane)");
    torvane::app::show_half_downloaded_scene(shell->view(), shell->download_view(), shell->view());
    // New rows reach the list on a timer.
    wait_until([&] {
      return ListView_GetItemCount(window.task_list().hwnd()) == window.task_list().row_count();
    });
    SetFocus(window.task_list().hwnd());
    saved = save_when_drawn(window.hwnd(), argv[2]);
  }
  if (saved && argc == 4) {
    // The session the demo platform's start page offers, pasted and signed in with as a user
    // would; it is the demo's own, no one's real cookie.
    const torvane::win32::AccountPage& account = window.account_page();
    SetWindowTextW(account.paste_box, L"demo_session=paid-6000601");
    SendMessageW(
        window.hwnd(), WM_COMMAND,
        MAKEWPARAM(torvane::win32::MainWindow::kAccountPageIds.paste_sign_in_button, BN_CLICKED),
        0);
    window.show_page(torvane::win32::AccountPage::kPageIndex);
    SetFocus(account.paste_box);
    saved = save_when_drawn(window.hwnd(), argv[3]);
  }
  shell.reset();
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  Gdiplus::GdiplusShutdown(token);
  if (!saved) return 1;
  return 0;
}
