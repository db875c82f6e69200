// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <string_view>

#include "text/text_types.h"

namespace torvane::app {

// The one crossing between the system's GBK text and Qt's UTF-16 strings.
QString to_qstring(std::string_view gbk);
text::Text to_text(const QString& string);

}  // namespace torvane::app
