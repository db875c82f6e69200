// SPDX-License-Identifier: MIT
#include <windows.h>
// After windows.h, which they need.
#include <dpapi.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "http/cookie_vault.h"

#if !defined(_WIN32)
#error "cookie_vault_win32.cpp is for Windows; other systems build cookie_vault_posix.cpp"
#endif

namespace torvane::http {
namespace {

namespace fs = std::filesystem;

// A store larger than this is not a sign-in; it is refused rather than read into memory.
constexpr LONGLONG kLargestStore = 16 * 1024 * 1024;

// Mixed into the encryption, so that a program of the same user that asks the system to decrypt
// every blob it finds gets nothing from ours without knowing it.
constexpr char kEntropy[] = "Torvane sign-in cookies";

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// CreateFileW reports failure as INVALID_HANDLE_VALUE, not null; mapping it to an empty Handle
// lets callers test with !handle and keeps the closer from ever seeing that value.
Handle own(HANDLE handle) { return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle); }

struct FindCloser {
  void operator()(HANDLE handle) const { FindClose(handle); }
};

// The buffer the data protection calls hand back, wiped before it is freed: it may hold the
// cookies in the clear.
class SystemBlob {
 public:
  SystemBlob() = default;
  ~SystemBlob() {
    if (blob_.pbData == nullptr) return;
    SecureZeroMemory(blob_.pbData, blob_.cbData);
    LocalFree(blob_.pbData);
  }
  SystemBlob(const SystemBlob&) = delete;
  SystemBlob& operator=(const SystemBlob&) = delete;

  // Passed as the output of the data protection calls, which fill it with memory that LocalFree
  // releases in the destructor.
  DATA_BLOB* get() { return &blob_; }
  std::string_view bytes() const {
    return {reinterpret_cast<const char*>(blob_.pbData), blob_.cbData};
  }

 private:
  DATA_BLOB blob_{};
};

// Wipes a string that held the cookies in the clear when it goes.
class WipedText {
 public:
  explicit WipedText(std::string& text) : text_(text) {}
  // Runs on every return from save once declared, including an encryption failure.
  ~WipedText() { SecureZeroMemory(text_.data(), text_.size()); }
  WipedText(const WipedText&) = delete;
  WipedText& operator=(const WipedText&) = delete;

 private:
  std::string& text_;
};

// The blob points into bytes without copying, so the viewed storage must stay alive while the blob
// is in use.
DATA_BLOB blob_of(std::string_view bytes) {
  return {static_cast<DWORD>(bytes.size()),
          reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

// sizeof minus one leaves out the terminating null; save and load must mix in exactly the same
// bytes or decryption fails.
DATA_BLOB entropy() { return blob_of(std::string_view(kEntropy, sizeof kEntropy - 1)); }

std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string failure(std::string_view what, const fs::path& path, DWORD error) {
  return std::string(what) + " " + utf8(path) + " (Windows error " + std::to_string(error) + ")";
}

// The full path with the "\\?\" prefix, so that a folder deep in a long profile path works too.
std::wstring long_form(const fs::path& path) {
  // Slashes become backslashes because a path with the "\\?\" prefix is passed on without that
  // conversion.
  std::wstring wide = path.wstring();
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  if (wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) return wide;
  // The first call returns the size needed including the null, the second the length without it; a
  // length not below needed means the path changed in between, and the plain form is used.
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return wide;
  full.resize(length);
  // A network path "\\server\share" takes the form "\\?\UNC\server\share".
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

bool missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Makes the folder and the missing ones above it (given in long form); 0 or the error.
DWORD make_folder(const fs::path& folder) {
  if (CreateDirectoryW(folder.c_str(), nullptr)) return 0;
  DWORD error = GetLastError();
  // An existing entry counts only when it is a folder; a file in the way gives ERROR_DIRECTORY.
  if (error == ERROR_ALREADY_EXISTS) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
               ? 0
               : ERROR_DIRECTORY;
  }
  const fs::path parent = folder.parent_path();
  // Only a missing parent is worth making; a parent equal to the folder means a root, where the
  // recursion stops.
  if (error != ERROR_PATH_NOT_FOUND || parent.empty() || parent == folder) return error;
  if (error = make_folder(parent); error != 0) return error;
  if (CreateDirectoryW(folder.c_str(), nullptr)) return 0;
  error = GetLastError();
  // Another process may make the folder between the calls, which still counts as success.
  return error == ERROR_ALREADY_EXISTS ? 0 : error;
}

// A new file beside the store, never one that exists already.
Handle create_temporary(const std::wstring& prefix, std::wstring& name) {
  // The counter is shared by every call and thread and raised atomically; with the process id it
  // gives names no other process uses. CREATE_NEW refuses an existing file, which is retried up to
  // 100 times; any other failure returns at once with GetLastError still set for the caller.
  static LONG counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = prefix + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(InterlockedIncrement(&counter));
    Handle file = own(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return nullptr;
}

// Deletes the temporary file unless it was moved into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::wstring name) : name_(std::move(name)) {}
  ~TemporaryFile() {
    if (!name_.empty()) DeleteFileW(name_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::wstring& name() const { return name_; }
  void kept() { name_.clear(); }

 private:
  std::wstring name_;
};

DWORD write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    // Chunks of at most 1 MiB fit a DWORD; a short write leaves the rest for the next pass.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return GetLastError();
    bytes.remove_prefix(written);
  }
  return 0;
}

}  // namespace

std::optional<fs::path> CookieVault::default_folder() {
  wchar_t* roaming = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming))) {
    const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(roaming, &CoTaskMemFree);
    return fs::path(owned.get()) / L"Torvane";
  }
  // The pointer is freed after a failed call too; freeing null does nothing.
  CoTaskMemFree(roaming);
  // An unset or empty APPDATA gives no folder.
  if (const wchar_t* app_data = _wgetenv(L"APPDATA"); app_data != nullptr && *app_data != 0) {
    return fs::path(app_data) / L"Torvane";
  }
  return std::nullopt;
}

fs::path CookieVault::file() const { return folder_ / L"cookies.dat"; }

VaultResult CookieVault::save(const std::vector<StoredCookie>& cookies) const {
  VaultResult result;
  std::optional<std::string> content = store_text(cookies, result.error);
  if (!content) return result;
  const WipedText wipe(*content);
  DATA_BLOB clear = blob_of(*content);
  DATA_BLOB mixed = entropy();
  SystemBlob sealed;
  // The cookies are encrypted before any file is touched, so a failure here leaves the store as it
  // was; CRYPTPROTECT_UI_FORBIDDEN keeps the call from prompting.
  if (!CryptProtectData(&clear, L"Torvane sign-in", &mixed, nullptr, nullptr,
                        CRYPTPROTECT_UI_FORBIDDEN, sealed.get())) {
    return {failure("cannot encrypt the sign-in for", file(), GetLastError())};
  }
  if (const DWORD error = make_folder(fs::path(long_form(folder_))); error != 0) {
    return {failure("cannot make the folder", folder_, error)};
  }
  const std::wstring target = long_form(file());
  std::wstring name;
  // The temporary file sits in the store's own folder, so the move below stays on one volume.
  Handle handle = create_temporary(long_form(folder_) + L"\\" + temporary_prefix().native(), name);
  if (!handle) return {failure("cannot write in the folder", folder_, GetLastError())};
  TemporaryFile temporary(std::move(name));
  DWORD error = write_all(handle.get(), sealed.bytes());
  if (error == 0 && !FlushFileBuffers(handle.get())) error = GetLastError();
  // release hands the handle over so it is closed once; a close error counts only when nothing
  // failed before.
  if (!CloseHandle(handle.release()) && error == 0) error = GetLastError();
  if (error != 0) return {failure("cannot write", fs::path(temporary.name()), error)};
  // MOVEFILE_REPLACE_EXISTING puts the new file over the old store, and MOVEFILE_WRITE_THROUGH
  // returns only once the move has reached the disk.
  if (!MoveFileExW(temporary.name().c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return {failure("cannot replace", file(), GetLastError())};
  }
  // From here the destructor leaves the file, which is now the store.
  temporary.kept();
  return {};
}

VaultLoad CookieVault::load() const {
  const Handle handle =
      own(CreateFileW(long_form(file()).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) {
    const DWORD error = GetLastError();
    if (missing(error)) return {};
    return {{}, failure("cannot read the stored sign-in", file(), error)};
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle.get(), &size)) {
    return {{}, failure("cannot read the stored sign-in", file(), GetLastError())};
  }
  // The size is checked before the buffer is made, so a huge file never reaches memory.
  if (size.QuadPart > kLargestStore) {
    return {{}, "the stored sign-in " + utf8(file()) + " is not a cookie file; sign in again"};
  }
  std::string sealed(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t filled = 0;
  while (filled < sealed.size()) {
    DWORD got = 0;
    // The size cap keeps the remaining count within a DWORD.
    if (!ReadFile(handle.get(), sealed.data() + filled, static_cast<DWORD>(sealed.size() - filled),
                  &got, nullptr)) {
      return {{}, failure("cannot read the stored sign-in", file(), GetLastError())};
    }
    // A file that shrank while being read ends the loop, and the resize keeps only what was read.
    if (got == 0) break;
    filled += got;
  }
  sealed.resize(filled);
  DATA_BLOB in = blob_of(sealed);
  DATA_BLOB mixed = entropy();
  SystemBlob clear;
  // A wrong entropy, another user's blob and damaged bytes all fail here and get the same message.
  if (!CryptUnprotectData(&in, nullptr, &mixed, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          clear.get())) {
    return {{},
            "the stored sign-in " + utf8(file()) +
                " cannot be decrypted: it is damaged or was stored by another Windows user; sign "
                "in again"};
  }
  // clear is wiped and freed only after the parse returns, since the view points into it.
  return read_store_text(clear.bytes());
}

VaultResult CookieVault::erase() const {
  if (!DeleteFileW(long_form(file()).c_str())) {
    const DWORD error = GetLastError();
    // A store that is already gone counts as erased.
    if (!missing(error)) return {failure("cannot remove", file(), error)};
  }
  // A save that was cut short leaves its temporary file, which holds the cookies too.
  const std::wstring folder = long_form(folder_);
  WIN32_FIND_DATAW found{};
  const HANDLE first =
      FindFirstFileW((folder + L"\\" + temporary_prefix().native() + L"*").c_str(), &found);
  if (first == INVALID_HANDLE_VALUE) return {};
  const std::unique_ptr<void, FindCloser> search(first);
  do {
    // A failed delete is ignored and the search goes on; cFileName holds the bare name, joined to
    // the folder here.
    DeleteFileW((folder + L"\\" + found.cFileName).c_str());
  } while (FindNextFileW(search.get(), &found));
  return {};
}

}  // namespace torvane::http
