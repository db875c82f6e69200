// SPDX-License-Identifier: MIT
#pragma once

#include <QMargins>
#include <optional>

class QWidget;

namespace torvane::app {

// The frame a window manager has put around `window`, as it announces it on the window itself,
// read from the X server on every call. Qt keeps its own copy, which on some launches is never
// brought up to date once the frame arrives. Nothing when not on X11, when the window has no
// native window yet, or when no window manager announced a frame.
std::optional<QMargins> x11_frame_extents(const QWidget& window);

}  // namespace torvane::app
