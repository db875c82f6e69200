// SPDX-License-Identifier: MIT
#include "app/shell/window_downloads.h"

namespace torvane::app {

struct WindowDownloads::Impl {};

WindowDownloads::WindowDownloads(course::MainView&, ResultList&, DownloadView&, const text::Text&,
                                 course::BuildSettings)
    : impl_(std::make_unique<Impl>()) {}
WindowDownloads::~WindowDownloads() = default;
void WindowDownloads::download_selected() {}
void WindowDownloads::stop() {}
void WindowDownloads::set_download_settings(const download::DownloadSettings&) {}
void WindowDownloads::wait_idle() {}

}  // namespace torvane::app
