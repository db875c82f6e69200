// SPDX-License-Identifier: MIT
#pragma once

namespace torvane::app {

// Loads Qt's own Chinese texts once, so standard buttons and the edit boxes' menus read as on a
// Chinese system ("确定", "取消", "复制(&C)"...). Needs the application object; false when the
// translations are not installed.
bool load_chinese_qt_texts();

}  // namespace torvane::app
