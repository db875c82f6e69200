// SPDX-License-Identifier: MIT
#include "course/startup_check.h"

#include "course/announcement.h"
#include "text/base64_decode.h"
#include "text/codepage.h"

namespace torvane::course {

namespace {

// 软件版本：1.0 检查更新中
constexpr std::string_view kChecking =
    "\xC8\xED\xBC\xFE\xB0\xE6\xB1\xBE\xA3\xBA"
    "1.0 \xBC\xEC\xB2\xE9\xB8\xFC\xD0\xC2\xD6\xD0";
// 软件版本：1.0 最新版本：1.0
constexpr std::string_view kLatest =
    "\xC8\xED\xBC\xFE\xB0\xE6\xB1\xBE\xA3\xBA"
    "1.0 \xD7\xEE\xD0\xC2\xB0\xE6\xB1\xBE\xA3\xBA"
    "1.0";
// 软件信息获取中，请稍等
constexpr std::string_view kFetching =
    "\xC8\xED\xBC\xFE\xD0\xC5\xCF\xA2\xBB\xF1\xC8\xA1\xD6\xD0\xA3\xAC\xC7\xEB\xC9\xD4\xB5\xC8";
// 软件信息获取完成，请使用
constexpr std::string_view kReady =
    "\xC8\xED\xBC\xFE\xD0\xC5\xCF\xA2\xBB\xF1\xC8\xA1\xCD\xEA\xB3\xC9\xA3\xAC\xC7\xEB\xCA\xB9"
    "\xD3\xC3";
constexpr std::string_view kUpdateTitle = "\xB8\xFC\xD0\xC2\xCC\xE1\xCA\xBE";  // 更新提示
constexpr std::string_view kDefaultTitle = "\xD0\xC5\xCF\xA2\xA3\xBA";         // 信息：
constexpr std::string_view kNotUsable = "\xBC\xD9";                            // 假
// The two messages are kept as Base64 of their GBK bytes.
constexpr std::string_view kUpdateMessage = "yO28/tPQuPzQwqOhx+u147v3yLe2qLrztPK/qs/C1Ni12Na3";
constexpr std::string_view kStopMessage = "yO28/tLRvq2xu7Lpy66x7aOszaPWucq508M=";

// Turns the Base64 text back into its bytes, then reads those bytes as Text through
// text_from_bytes.
Text stored_message(std::string_view base64) {
  return text::text_from_bytes(text::base64_decode(base64));
}

}  // namespace

void startup_check(MainView& view, SoftwareInfo& info, std::string_view announcement_url,
                   RequestStatus* announcement_status, std::chrono::milliseconds fetch_bound,
                   const FetchOptions& route) {
  // The address box stays disabled until the page has been read and both checks below pass, so
  // nothing can be entered meanwhile.
  view.set_status_text(1, Text(kChecking));
  view.set_address_box_enabled(false);
  show_hint(view, kFetching);

  // The fetch is bounded by fetch_bound, so a slow server cannot hold start-up longer than that.
  const Text page = announcement_page_text(
      fetch_announcement_page(announcement_url, announcement_status, fetch_bound, route));
  read_software_info(page, info);

  // A version announcement is checked before the usable flag: the update message is shown, the
  // download page may be opened, and the process ends before usable is looked at.
  if (announces_other_version(info)) {
    view.show_message_box(stored_message(kUpdateMessage), Text(kUpdateTitle));
    // The address comes from the network: only a web address goes to the browser.
    if (is_web_address(info.download_url1)) view.open_in_browser(info.download_url1);
    // A view whose end_process returns, as test fakes do, still reaches the return, so the ready
    // state below is never set.
    view.end_process(0);
    return;
  }
  // Only text equal to kNotUsable stops the program; any other usable value lets it run.
  if (info.usable == kNotUsable) {
    view.show_message_box(stored_message(kStopMessage), Text(kDefaultTitle));
    view.end_process(0);
    return;
  }
  // Reached only when both checks passed: the version part, the hint and finally the address box
  // are set to their ready state.
  view.set_status_text(1, Text(kLatest));
  show_hint(view, kReady);
  view.set_address_box_enabled(true);
}

}  // namespace torvane::course
