// SPDX-License-Identifier: MIT
#include "app/win32/folder_buttons.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <array>
#include <memory>

#include "app/win32/controls.h"
#include "app/win32/handles.h"

namespace torvane::win32 {
namespace {

struct ComReleaser {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <typename Interface>
using ComPointer = std::unique_ptr<Interface, ComReleaser>;

std::wstring ask_for_folder(HWND owner, const std::wstring& start) {
  const ComApartment apartment;
  IFileOpenDialog* made = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFileOpenDialog, reinterpret_cast<void**>(&made)))) {
    return {};
  }
  const ComPointer<IFileOpenDialog> dialog(made);
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
  IShellItem* start_item = nullptr;
  if (!start.empty() &&
      SUCCEEDED(SHCreateItemFromParsingName(start.c_str(), nullptr, IID_IShellItem,
                                            reinterpret_cast<void**>(&start_item)))) {
    const ComPointer<IShellItem> folder(start_item);
    dialog->SetFolder(folder.get());
  }
  if (FAILED(dialog->Show(owner))) return {};  // cancelled, or the dialog could not open
  IShellItem* chosen_item = nullptr;
  if (FAILED(dialog->GetResult(&chosen_item))) return {};
  const ComPointer<IShellItem> chosen(chosen_item);
  PWSTR path = nullptr;
  std::wstring result;
  if (SUCCEEDED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path))) result = path;
  CoTaskMemFree(path);
  return result;
}

void open_in_file_manager(const std::wstring& folder) {
  // The shell may hand the folder on through COM.
  const ComApartment apartment;
  ShellExecuteW(nullptr, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// The full path of a folder named relative to the current one, as making it needs.
std::wstring full_path(const std::wstring& folder) {
  std::array<wchar_t, MAX_PATH * 4> buffer{};
  const DWORD length =
      GetFullPathNameW(folder.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  return length == 0 || length >= buffer.size() ? folder : std::wstring(buffer.data(), length);
}

}  // namespace

FolderButtons::FolderButtons(HWND owner, const DownloadPage& page)
    : choose_folder(&ask_for_folder),
      show_folder(&open_in_file_manager),
      owner_(owner),
      page_(page) {}

void FolderButtons::browse() const {
  const std::wstring chosen = choose_folder(owner_, window_text(page_.folder_box));
  if (!chosen.empty()) SetWindowTextW(page_.folder_box, chosen.c_str());
}

void FolderButtons::open_folder() const {
  const std::wstring folder = window_text(page_.folder_box);
  if (folder.empty()) return;
  const std::wstring path = full_path(folder);
  // A folder that cannot be made is still handed on: the file manager says what is wrong.
  SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
  show_folder(path);
}

}  // namespace torvane::win32
