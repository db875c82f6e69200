// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include "app/qt/download_page.h"

namespace torvane::app {

// The download page's folder and quality, kept between runs in the user's Qt settings.
namespace download_choices {

inline constexpr const char* kOrganisation = "Torvane";
inline constexpr const char* kApplication = "Torvane";
inline constexpr const char* kFolderKey = "download/folder";
inline constexpr const char* kQualityKey = "download/quality";

// The user's Downloads folder and "Torvane" under it.
QString default_folder();

// Fills the page's folder box and quality choice from the settings (the defaults where a value
// is missing or out of range), then stores each change the user makes from then on.
void remember(const DownloadPage& page);

}  // namespace download_choices
}  // namespace torvane::app
