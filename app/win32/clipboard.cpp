// SPDX-License-Identifier: MIT
#include "app/win32/clipboard.h"

#include <cstring>
#include <string>

#include "app/win32/handles.h"
#include "app/win32/wide_text.h"

namespace torvane::win32 {
namespace {

// A movable global block holding `size` bytes from `data`; null when memory is short.
UniqueGlobal global_copy(const void* data, std::size_t size) {
  UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE, size));
  if (!memory) return memory;
  void* target = GlobalLock(memory.get());
  if (target == nullptr) return {};
  std::memcpy(target, data, size);
  GlobalUnlock(memory.get());
  return memory;
}

void place(UINT format, UniqueGlobal memory) {
  if (!memory) return;
  // On success the clipboard owns the block.
  if (SetClipboardData(format, memory.get()) != nullptr) static_cast<void>(memory.release());
}

}  // namespace

void put_on_clipboard(HWND owner, const text::Text& gbk_text) {
  // The text ends at its first zero byte, as every text does.
  const std::string ansi(gbk_text.c_str());
  const std::wstring unicode = wide(ansi);
  // Both blocks are made before the clipboard opens, so it is held as briefly as possible.
  UniqueGlobal ansi_block = global_copy(ansi.c_str(), ansi.size() + 1);
  UniqueGlobal unicode_block = global_copy(unicode.c_str(), (unicode.size() + 1) * sizeof(wchar_t));

  const ClipboardSession clipboard(owner);
  if (!clipboard.open()) return;
  EmptyClipboard();
  place(CF_TEXT, std::move(ansi_block));
  place(CF_UNICODETEXT, std::move(unicode_block));
}

}  // namespace torvane::win32
