// SPDX-License-Identifier: MIT
#include "app/qt/x11_frame_extents.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace torvane::app {
namespace {

// Replies from xcb are allocated with malloc and must be released with free, which this deleter
// lets unique_ptr do.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

// The atom is cached after the first lookup that succeeds; a failed lookup leaves XCB_ATOM_NONE,
// so the next call asks again.
xcb_atom_t frame_extents_atom(xcb_connection_t* connection) {
  static xcb_atom_t atom = XCB_ATOM_NONE;
  if (atom != XCB_ATOM_NONE) return atom;
  constexpr const char* kName = "_NET_FRAME_EXTENTS";
  // With only_if_exists set to 0 the server creates the atom if it is missing; fetching the reply
  // waits for the round trip.
  const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(kName)), kName),
      nullptr));
  if (reply) atom = reply->atom;
  return atom;
}

}  // namespace

std::optional<QMargins> x11_frame_extents(const QWidget& window) {
  // Other platforms may offer the X11 interface too (the offscreen one does) without a usable
  // connection behind it.
  if (qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
    return std::nullopt;
  }
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  // internalWinId() is 0 until a native window exists, so no request is sent for a window that has
  // none yet.
  const WId id = window.internalWinId();
  if (x11 == nullptr || x11->connection() == nullptr || id == 0) return std::nullopt;
  xcb_connection_t* connection = x11->connection();
  const xcb_atom_t atom = frame_extents_atom(connection);
  if (atom == XCB_ATOM_NONE) return std::nullopt;
  const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, static_cast<xcb_window_t>(id), atom, XCB_ATOM_CARDINAL, 0, 4),
      nullptr));
  // A property that is missing gives a reply with format 0 and no value; anything but four 32-bit
  // values (16 bytes) is refused.
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16) {
    return std::nullopt;
  }
  // Left, right, top, bottom.
  const auto* sides = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  // QMargins takes left, top, right, bottom, so the indices are 0, 2, 1, 3: a property of 2, 2,
  // 30, 2 becomes QMargins(2, 30, 2, 2).
  return QMargins(static_cast<int>(sides[0]), static_cast<int>(sides[2]),
                  static_cast<int>(sides[1]), static_cast<int>(sides[3]));
}

}  // namespace torvane::app
