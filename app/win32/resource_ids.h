// SPDX-License-Identifier: MIT
#pragma once

// Resource IDs shared by torvane.rc and the code; the resource compiler reads plain #defines.
#define TORVANE_ICON_ID 1
#define TORVANE_ABOUT_BANNER_ID 101
#define TORVANE_ABOUT_BADGE_ID 102

#ifdef __cplusplus
namespace torvane::win32 {
inline constexpr int kIconId = TORVANE_ICON_ID;
inline constexpr int kAboutBannerId = TORVANE_ABOUT_BANNER_ID;  // JPEG, 276 x 69
inline constexpr int kAboutBadgeId = TORVANE_ABOUT_BADGE_ID;    // PNG with alpha, 198 x 78
}  // namespace torvane::win32
#endif
