// SPDX-License-Identifier: MIT
#include <windows.h>

#include <algorithm>
#include <utility>

#include "download/long_path_win32.h"
#include "download/part_file.h"
#include "download/system_message_win32.h"

#if !defined(_WIN32)
#error "part_file_win32.cpp is for Windows; other systems build part_file_posix.cpp"
#endif

namespace torvane::download {
namespace {

// system_message turns the Windows error code into the text FileStatus carries.
FileStatus from_error(DWORD error) { return {system_message(error)}; }

FileStatus last_error() { return from_error(GetLastError()); }

// One call answers existence, kind and size; false means the path could not be queried.
bool get_attributes(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) != FALSE;
}

// Creates `folder` and the folders above it that are missing.
FileStatus create_folder_chain(const std::wstring& folder) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // An existing folder ends the recursion, so only the missing tail of the chain is created.
  if (get_attributes(folder, data)) return {};
  const std::size_t slash = folder.find_last_of(L'\\');
  // The root ("\\?\C:") or the share is not made here.
  if (slash != std::wstring::npos && slash > 4) {
    const std::wstring parent = folder.substr(0, slash);
    if (parent.size() > 6 || parent.find(L':') == std::wstring::npos) {
      if (FileStatus made = create_folder_chain(parent); !made.ok()) return made;
    }
  }
  // ERROR_ALREADY_EXISTS is accepted for a folder that appeared meanwhile.
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return last_error();
  }
  return {};
}

// handle_ keeps a HANDLE's bits in an intptr_t; this turns them back.
HANDLE as_handle(std::intptr_t bits) { return reinterpret_cast<HANDLE>(bits); }

}  // namespace

std::optional<std::uint64_t> regular_file_size(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!get_attributes(long_path(path), data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  // The 64-bit size is joined from its two 32-bit halves.
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool path_exists(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return get_attributes(long_path(path), data);
}

FileStatus create_parent_folders(const std::string& path) {
  const std::wstring full = long_path(path);
  const std::size_t slash = full.find_last_of(L'\\');
  // A file right in a drive root has nothing above it to make: for "\\?\C:\x.mp4", the last '\' is
  // at 6.
  if (slash == std::wstring::npos || slash <= 6) return {};
  return create_folder_chain(full.substr(0, slash));
}

FileStatus rename_file(const std::string& from, const std::string& to) {
  // MOVEFILE_COPY_ALLOWED lets the move cross volumes by copying and deleting. Without
  // MOVEFILE_REPLACE_EXISTING, an existing `to` makes it fail.
  if (!MoveFileExW(long_path(from).c_str(), long_path(to).c_str(), MOVEFILE_COPY_ALLOWED)) {
    return last_error();
  }
  return {};
}

FileStatus remove_file(const std::string& path) {
  if (!DeleteFileW(long_path(path).c_str())) return last_error();
  return {};
}

std::optional<std::string> read_file_part(const std::string& path, std::uint64_t offset,
                                          std::size_t length) {
  // Sharing write and delete lets the file be read while a PartFile still has it open for writing.
  const HANDLE file = CreateFileW(long_path(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  // Room for what the file holds past `offset`, not for all that may be asked.
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) {
    CloseHandle(file);
    return std::nullopt;
  }
  const auto held = static_cast<std::uint64_t>(size.QuadPart);
  length =
      static_cast<std::size_t>(std::min<std::uint64_t>(length, held > offset ? held - offset : 0));
  std::string bytes(length, '\0');
  std::size_t got = 0;
  bool failed = false;
  LARGE_INTEGER start{};
  start.QuadPart = static_cast<LONGLONG>(offset);
  // The offset is set once, and each ReadFile then advances the pointer itself.
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) failed = true;
  while (!failed && got < length) {
    // ReadFile takes a DWORD count, so reads go in chunks of at most 1 GiB.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(length - got, 1u << 30));
    DWORD read = 0;
    if (!ReadFile(file, bytes.data() + got, chunk, &read, nullptr)) failed = true;
    // A read of 0 bytes is the end of the file. It also ends the loop after a failed read, whose
    // error `failed` keeps.
    if (read == 0) break;
    got += read;
  }
  CloseHandle(file);
  if (failed) return std::nullopt;
  bytes.resize(got);
  return bytes;
}

FileStatus PartFile::open(const std::string& path, std::uint64_t size) {
  if (FileStatus closed = close(); !closed.ok()) return closed;
  // OPEN_ALWAYS creates a missing file and keeps an existing one's bytes. FILE_SHARE_READ lets
  // readers such as read_file_part open it meanwhile.
  const HANDLE file = CreateFileW(long_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_error();
  handle_ = reinterpret_cast<std::intptr_t>(file);
  LARGE_INTEGER offset{};
  offset.QuadPart = static_cast<LONGLONG>(size);
  // Moving the pointer to `size` and setting the end there cuts or extends the file to that size,
  // and leaves the next write at that point.
  if (!SetFilePointerEx(file, offset, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
    const DWORD error = GetLastError();
    (void)close();
    return from_error(error);
  }
  return {};
}

FileStatus PartFile::write(std::span<const std::uint8_t> bytes) {
  if (!is_open()) return from_error(ERROR_INVALID_HANDLE);
  while (!bytes.empty()) {
    // Writes go in chunks of at most 1 GiB, and each pass drops from the span what was actually
    // written.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(as_handle(handle_), bytes.data(), chunk, &written, nullptr)) {
      return last_error();
    }
    // A successful write of zero bytes would loop for ever, so it is reported as a full disk.
    if (written == 0) return from_error(ERROR_DISK_FULL);
    bytes = bytes.subspan(written);
  }
  return {};
}

FileStatus PartFile::close() {
  if (!is_open()) return {};
  // handle_ becomes -1 before CloseHandle, so a failed close is not tried again by the destructor.
  const HANDLE file = as_handle(std::exchange(handle_, -1));
  if (!CloseHandle(file)) return last_error();
  return {};
}

}  // namespace torvane::download
