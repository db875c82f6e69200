// SPDX-License-Identifier: MIT
#include "app/win32/download_choices.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/shell/window_texts.h"
#include "app/win32/controls.h"
#include "app/win32/handles.h"
#include "app/win32/wide_text.h"

namespace torvane::win32 {
namespace {

namespace texts = app::window_texts;

// Asks the shell for a known folder's path; the string it allocates is freed whether or not the
// call succeeded, and CoTaskMemFree ignores a null pointer, so a failure simply gives an empty
// result.
std::wstring known_folder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::wstring result;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) result = path;
  CoTaskMemFree(path);
  return result;
}

// A quality's stored index: one or two decimal digits, else -1.
int choice_number(std::wstring_view text) {
  // More than two characters is refused before any arithmetic, so the largest value is 99 and
  // nothing can overflow: "7" gives 7, "12" gives 12, while "123", "" and "1a" give -1.
  if (text.empty() || text.size() > 2) return -1;
  int number = 0;
  for (const wchar_t digit : text) {
    if (digit < L'0' || digit > L'9') return -1;
    number = number * 10 + (digit - L'0');
  }
  return number;
}

}  // namespace

std::wstring DownloadChoices::user_settings_file() {
  const std::wstring app_data = known_folder(FOLDERID_RoamingAppData);
  // An empty result means no file is kept: load_into then uses only the defaults, and both saves
  // do nothing.
  return app_data.empty() ? std::wstring() : app_data + L"\\Torvane\\torvane.ini";
}

std::wstring DownloadChoices::default_folder() {
  const std::wstring downloads = known_folder(FOLDERID_Downloads);
  // Without a Downloads folder the default is empty, not the folder name on its own.
  if (downloads.empty()) return {};
  return downloads + L"\\" + wide_from_utf8(texts::kDefaultFolderName);
}

void DownloadChoices::load_into(const DownloadPage& page) const {
  std::wstring folder;
  int quality = -1;
  if (!file_.empty()) {
    // Longer than any path the folder box could hand the downloader.
    std::array<wchar_t, 4096> buffer{};
    // A missing key yields the empty default and a length of 0. The returned length leaves out the
    // terminator, so it sizes the string exactly, and a longer value comes back cut to 4095
    // characters.
    const DWORD length = GetPrivateProfileStringW(kSection, kFolderKey, L"", buffer.data(),
                                                  static_cast<DWORD>(buffer.size()), file_.c_str());
    folder.assign(buffer.data(), length);
    // The buffer is reused for the quality because the folder has already been copied out of it.
    const DWORD quality_length =
        GetPrivateProfileStringW(kSection, kQualityKey, L"", buffer.data(),
                                 static_cast<DWORD>(buffer.size()), file_.c_str());
    quality = choice_number(std::wstring_view(buffer.data(), quality_length));
  }
  // A folder that is stored but empty also falls back to the default.
  SetWindowTextW(page.folder_box, (folder.empty() ? default_folder() : folder).c_str());
  const auto count = static_cast<int>(SendMessageW(page.quality_choice, CB_GETCOUNT, 0, 0));
  // A stored index past the end of the filled list, such as 5 with four entries, or an unreadable
  // one (-1) selects the default choice instead.
  const bool known = quality >= 0 && quality < count;
  SendMessageW(page.quality_choice, CB_SETCURSEL,
               static_cast<WPARAM>(known ? quality : texts::kDefaultQualityChoice), 0);
}

void DownloadChoices::make_file() const {
  // An existing file is left untouched, so its encoding and any other keys survive.
  if (GetFileAttributesW(file_.c_str()) != INVALID_FILE_ATTRIBUTES) return;
  std::error_code ignored;  // a folder that cannot be made fails the file's creation below
  std::filesystem::create_directories(std::filesystem::path(file_).parent_path(), ignored);
  // A file that starts with the UTF-16 byte-order mark is read and written in UTF-16; without
  // it the profile calls would write the system's code page.
  HANDLE created = CreateFileW(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  // CREATE_NEW fails if the file has appeared meanwhile or its folder is missing; either way no
  // mark is written, and the caller still goes on to write its value.
  if (created == INVALID_HANDLE_VALUE) return;
  // The handle closes at the end of this scope, before the caller's profile write opens the file.
  const UniqueFile file(created);
  constexpr unsigned char kByteOrderMark[] = {0xFF, 0xFE};
  DWORD written = 0;
  WriteFile(file.get(), kByteOrderMark, sizeof kByteOrderMark, &written, nullptr);
}

void DownloadChoices::save_folder(const DownloadPage& page) const {
  if (file_.empty()) return;
  make_file();
  WritePrivateProfileStringW(kSection, kFolderKey, window_text(page.folder_box).c_str(),
                             file_.c_str());
}

void DownloadChoices::save_quality(const DownloadPage& page) const {
  if (file_.empty()) return;
  const auto quality = SendMessageW(page.quality_choice, CB_GETCURSEL, 0, 0);
  // With nothing chosen there is nothing to keep: no file is made and the stored index stays as it
  // was.
  if (quality == CB_ERR) return;
  make_file();
  WritePrivateProfileStringW(kSection, kQualityKey, std::to_wstring(quality).c_str(),
                             file_.c_str());
}

}  // namespace torvane::win32
