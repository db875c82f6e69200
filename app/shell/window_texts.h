// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include "course/lesson_columns.h"

// The texts both windows show, in UTF-8 (each window converts them at its own edge), and the
// places and sizes of their controls, in pixels of the client area.
namespace torvane::app::window_texts {

struct Box {
  int x;
  int y;
  int width;
  int height;
};

// Main window.
inline constexpr const char* kCaption = "Torvane";
inline constexpr int kOuterWidth = 498;
inline constexpr int kOuterHeight = 453;
inline constexpr const char* kAddressLabel = "页面地址";  // 标签1
inline constexpr Box kAddressLabelBox{8, 8, 56, 24};
inline constexpr Box kAddressBoxBox{64, 6, 320, 24};  // 编辑框_视频地址
inline constexpr const char* kParseButton = "解析";   // 按钮_解析
inline constexpr Box kParseButtonBox{391, 5, 96, 32};
inline constexpr Box kTabsBox{0, 48, 488, 328};  // 选择夹1
inline constexpr const char* kTabPage = "批量解析";
inline constexpr Box kResultListBox{9, 26, 472, 270};  // 超级列表框_批量解析列表, on the page

struct ListColumn {
  const char* title;
  int width;
};
inline constexpr int kColumnCount = course::kLessonColumnCount;
inline constexpr std::array<ListColumn, kColumnCount> kListColumns{{
    {course::kLessonColumnTitles[0], 50},
    {course::kLessonColumnTitles[1], 150},
    {course::kLessonColumnTitles[2], 80},
    {course::kLessonColumnTitles[3], 80},
    {course::kLessonColumnTitles[4], 80},
    {course::kLessonColumnTitles[5], 80},
    {course::kLessonColumnTitles[6], 80},
    {course::kLessonColumnTitles[7], 80},
    {course::kLessonColumnTitles[8], 80},
}};

// The download page, second in the tab control; places are in the tab control, as the result
// list's are.
inline constexpr const char* kDownloadTabPage = "下载";
inline constexpr const char* kFolderLabel = "保存到";
inline constexpr Box kFolderLabelBox{9, 32, 48, 20};
inline constexpr Box kFolderBoxBox{57, 29, 330, 24};
inline constexpr const char* kBrowseButton = "浏览...";
inline constexpr Box kBrowseButtonBox{393, 28, 88, 26};
inline constexpr const char* kQualityLabel = "清晰度";
inline constexpr Box kQualityLabelBox{9, 63, 48, 20};
inline constexpr Box kQualityChoiceBox{57, 60, 110, 200};  // with its drop-down list
inline constexpr const char* kStopButton = "停止";
inline constexpr Box kStopButtonBox{299, 59, 88, 26};
inline constexpr const char* kOpenFolderButton = "打开文件夹";
inline constexpr Box kOpenFolderButtonBox{393, 59, 88, 26};
inline constexpr Box kTaskListBox{9, 92, 472, 204};
// The quality choice's entries are the quality table's labels, in its order; mp4超清 is chosen
// at first.
inline constexpr int kDefaultQualityChoice =
    static_cast<int>(course::quality_index(course::Quality::kMp4Shd));
// The folder under the user's Downloads folder that downloads go to at first.
inline constexpr const char* kDefaultFolderName = "Torvane";
// The task list's columns, for both windows; the progress column is drawn as a bar.
enum TaskColumn : int {
  kTaskNameColumn,
  kTaskQualityColumn,
  kTaskSizeColumn,
  kTaskProgressColumn,
  kTaskSpeedColumn,
  kTaskStateColumn,
  kTaskColumnCount
};
// The columns fill the list but for its vertical scroll bar; a long failure reason shows in
// full once the user widens the state column.
inline constexpr std::array<ListColumn, kTaskColumnCount> kTaskColumns{{
    {"课程名", 128},
    {"清晰度", 60},
    {"大小", 62},
    {"进度", 66},
    {"速度", 64},
    {"状态", 70},
}};

// The account page, third in the tab control; places are in the tab control, as on the
// download page. The paste box is cleared once its text signed in, so no cookie stays on screen.
inline constexpr const char* kAccountTabPage = "账号";
inline constexpr const char* kAccountStateLabel = "状态";
inline constexpr Box kAccountStateLabelBox{9, 32, 48, 20};
// "未登录", or "已登录：" and what is kept: two lines, as the hosts and the date take room.
inline constexpr Box kAccountStateBox{57, 30, 330, 28};
inline constexpr const char* kSignOutButton = "退出登录";
inline constexpr Box kSignOutButtonBox{393, 28, 88, 26};
inline constexpr const char* kFirefoxLabel = "Firefox";
inline constexpr Box kFirefoxLabelBox{9, 63, 48, 20};
inline constexpr Box kFirefoxChoiceBox{57, 60, 200, 200};  // with its drop-down list
inline constexpr const char* kFirefoxButton = "从 Firefox 读取";
inline constexpr Box kFirefoxButtonBox{263, 59, 124, 26};
inline constexpr const char* kImportButton = "导入 cookies.txt";
inline constexpr Box kImportButtonBox{57, 90, 140, 26};
inline constexpr const char* kPasteLabel = "粘贴";
inline constexpr Box kPasteLabelBox{9, 125, 48, 20};
inline constexpr Box kPasteBoxBox{57, 122, 424, 88};  // several lines
inline constexpr const char* kPasteSignInButton = "登录";
inline constexpr Box kPasteSignInButtonBox{393, 214, 88, 26};
inline constexpr Box kAccountMessageBox{9, 218, 378, 20};  // what the last command did
inline constexpr const char* kChromeEdgeNote =
    "Chrome 和 Edge 用只有浏览器自己能解开的密钥加密 cookie，本软件无法直接读取："
    "请用浏览器扩展导出 cookies.txt 后导入，或在开发者工具里复制请求（Copy as cURL）"
    "或它的 Cookie 后粘贴。";
inline constexpr Box kChromeEdgeNoteBox{9, 246, 472, 48};  // wraps

// 状态条_提示: two parts of 250 pixels.
inline constexpr int kStatusPartWidth = 250;
inline constexpr std::array<const char*, 2> kInitialStatus{"软件提示：", "软件版本：1.0 最新版本"};

inline constexpr const char* kMenu = "菜单";
inline constexpr const char* kAboutItem = "关于(&A)";
inline constexpr const char* kListMenu = "右键菜单";

// Message boxes.
inline constexpr const char* kDefaultMessageTitle = "信息：";
inline constexpr const char* kMessageOk = "确定";

// About window.
inline constexpr const char* kAboutCaption = "关于";
inline constexpr int kAboutOuterWidth = 400;
inline constexpr int kAboutOuterHeight = 211;
inline constexpr int kAboutBackgroundRed = 70;
inline constexpr int kAboutBackgroundGreen = 69;
inline constexpr int kAboutBackgroundBlue = 67;
inline constexpr Box kBannerBox{8, 8, 192, 56};    // 图片框1
inline constexpr Box kBadgeBox{200, 8, 184, 56};   // 图片框2
inline constexpr Box kCreditsBox{8, 80, 360, 88};  // 透明标签1
inline constexpr std::array<const char*, 5> kCreditLines{
    "Torvane 课程视频地址解析工具 1.0",
    "程序编写：Torvane 开发组",
    "官方网站：https://torvane.example.org",
    "Torvane 学习工具系列之一，请勿用于任何商业用途",
    "请支持正版，软件仅供学习研究使用 下载后请24小时内删除",
};
inline constexpr const char* kAboutOk = "确定(&O)";  // 按钮1
inline constexpr Box kAboutOkBox{312, 152, 72, 24};

}  // namespace torvane::app::window_texts
