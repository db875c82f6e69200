// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "app/win32/download_page.h"

namespace torvane::win32 {

// The download page's folder and quality, kept between runs in an INI file (by default
// torvane.ini in a Torvane folder under the user's application-data folder). The file is
// UTF-16, so a folder's name keeps every character whatever the code page.
class DownloadChoices {
 public:
  static constexpr const wchar_t* kSection = L"download";
  static constexpr const wchar_t* kFolderKey = L"folder";
  static constexpr const wchar_t* kQualityKey = L"quality";

  explicit DownloadChoices(std::wstring settings_file) : file_(std::move(settings_file)) {}

  // %APPDATA%\Torvane\torvane.ini; empty when the system names no such folder.
  static std::wstring user_settings_file();
  // The user's Downloads folder and "Torvane" in it; empty when the system names none.
  static std::wstring default_folder();

  // Fills the page's folder box and quality choice from the file, with the defaults where a
  // value is missing or out of range.
  void load_into(const DownloadPage& page) const;
  // Writes the page's folder or quality at once: closing the window ends the process without
  // a goodbye.
  void save_folder(const DownloadPage& page) const;
  void save_quality(const DownloadPage& page) const;

  const std::wstring& file() const { return file_; }

 private:
  // Makes the file, and its folder, as an empty UTF-16 file the first time a value is written.
  void make_file() const;

  std::wstring file_;
};

}  // namespace torvane::win32
