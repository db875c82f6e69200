// SPDX-License-Identifier: MIT
#include "app/qt/qt_text.h"

#include "text/codepage.h"

namespace torvane::app {

// Decodes to UTF-16 first; the QString constructor copies those code units, so the temporary
// buffer can go away when the function returns.
QString to_qstring(std::string_view gbk) {
  const std::u16string utf16 = text::gbk_to_u16(gbk);
  return QString(reinterpret_cast<const QChar*>(utf16.data()),
                 static_cast<qsizetype>(utf16.size()));
}

// Reads the string's own UTF-16 code units in place; size() counts code units, not characters,
// which is the length the encoder expects.
text::Text to_text(const QString& string) {
  return text::u16_to_gbk(std::u16string_view(reinterpret_cast<const char16_t*>(string.utf16()),
                                              static_cast<std::size_t>(string.size())));
}

}  // namespace torvane::app
