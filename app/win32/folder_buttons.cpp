// SPDX-License-Identifier: MIT
#include "app/win32/folder_buttons.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <filesystem>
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
  // A folder named relative to the current one is made and shown as its full path.
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(folder, error);
  const std::wstring full = error ? folder : path.wstring();
  // A folder that cannot be made is still handed on: the file manager says what is wrong.
  std::filesystem::create_directories(full, error);
  show_folder(full);
}

}  // namespace torvane::win32
