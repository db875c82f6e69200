// SPDX-License-Identifier: MIT
#include "app/qt/outer_size_fit.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace torvane::app {
namespace {

constexpr QSize kOuter{498, 453};
constexpr QRect kScreen{0, 0, 1024, 768};
constexpr QMargins kFrame{1, 20, 1, 1};
// Where the outer box of a 498 x 453 window sits when centred on kScreen.
constexpr QPoint kCentred{263, 157};

// A window whose frame a window manager adds at a given moment, the way a reparenting one does:
// the inside stays where it was and the frame grows around it, which moves the outer corner.
class FakeFramedWindow : public OuterSizeFit::Window {
 public:
  QMargins frame() override { return frame_; }
  QRect available_area() override { return kScreen; }
  QRect inside() override { return inside_; }
  void place(const QRect& inside) override {
    inside_ = inside;
    ++places;
  }

  void set_frame(const QMargins& frame) { frame_ = frame; }
  void move_outer_to(QPoint outer_top_left) {
    inside_.moveTopLeft(outer_top_left + QPoint(frame_.left(), frame_.top()));
  }
  QRect outer() const { return inside_.marginsAdded(frame_); }

  int places = 0;

 private:
  QMargins frame_;
  QRect inside_{QPoint(), kOuter};
};

// Runs the fit's timer until it stops, applying each change of the world at its moment.
struct Change {
  qint64 at_ms;
  std::optional<QMargins> frame;   // the window manager sets this frame
  std::optional<QPoint> moved_to;  // something moves the outer box here
  bool event_after = false;        // an activation or similar event follows
};

Change frame_at(qint64 at_ms, QMargins frame, bool event_after = false) {
  return {at_ms, frame, std::nullopt, event_after};
}
Change move_at(qint64 at_ms, QPoint outer_top_left) {
  return {at_ms, std::nullopt, outer_top_left, false};
}

void run(OuterSizeFit& fit, FakeFramedWindow& window, std::vector<Change> changes,
         qint64 until_ms = 200000) {
  qint64 now = 0;
  int next = fit.shown(now);
  std::size_t change = 0;
  while (now < until_ms) {
    const qint64 change_at = change < changes.size() ? changes[change].at_ms : until_ms;
    const qint64 tick_at = next == OuterSizeFit::kStop ? until_ms : now + next;
    if (change < changes.size() && change_at <= tick_at) {
      now = change_at;
      const Change& c = changes[change++];
      // Nothing tells the window that its frame arrived: it has to look.
      if (c.frame) window.set_frame(*c.frame);
      if (c.moved_to) {
        window.move_outer_to(*c.moved_to);
        next = fit.moved(now);
      }
      if (c.event_after) next = fit.check(now);
    } else if (next != OuterSizeFit::kStop) {
      now = tick_at;
      next = fit.check(now);
    } else {
      break;
    }
  }
}

struct LateFrameCase {
  const char* name;
  std::vector<Change> changes;
  QMargins final_frame;
};

TEST(OuterSizeFitTest, EndsAtTheOuterSizeCentredHoweverLateTheFrameArrives) {
  const LateFrameCase cases[] = {
      {"frame already there", {frame_at(0, kFrame)}, kFrame},
      {"frame after half a second", {frame_at(500, kFrame)}, kFrame},
      {"frame after more than two seconds", {frame_at(2600, kFrame)}, kFrame},
      {"frame after half a minute", {frame_at(30000, kFrame)}, kFrame},
      {"frame built in two steps",
       {frame_at(300, QMargins(0, 20, 0, 0)), frame_at(2300, kFrame)},
       kFrame},
      {"frame first reads as nonsense",
       {frame_at(100, QMargins(-1, -20, 0, 0)), frame_at(200, QMargins(0, 600, 0, 0)),
        frame_at(3000, kFrame)},
       kFrame},
      // Long after the timer has given up, the next activation still brings the fit.
      {"frame after two minutes, then activation", {frame_at(120000, kFrame, true)}, kFrame},
      {"no window manager", {}, QMargins()},
  };
  for (const LateFrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFramedWindow window;
    OuterSizeFit fit(window, kOuter);
    run(fit, window, c.changes);
    EXPECT_EQ(window.frame(), c.final_frame);
    EXPECT_EQ(window.outer(), QRect(kCentred, kOuter));
  }
}

TEST(OuterSizeFitTest, StopsLookingOnceTheFrameIsKnownOrAfterAMinuteWithout) {
  for (const bool framed : {true, false}) {
    SCOPED_TRACE(framed ? "framed" : "no frame");
    FakeFramedWindow window;
    OuterSizeFit fit(window, kOuter);
    if (framed) window.set_frame(kFrame);
    qint64 now = 0;
    int next = fit.shown(now);
    while (next != OuterSizeFit::kStop && now < 1000000) {
      now += next;
      next = fit.check(now);
    }
    EXPECT_LE(now, framed ? OuterSizeFit::kHoldPlaceForMs + OuterSizeFit::kFastPollMs
                          : OuterSizeFit::kPollForMs + OuterSizeFit::kSlowPollMs);
  }
}

TEST(OuterSizeFitTest, AMoveSoonAfterTheFitIsUndoneALaterOneIsTheUsers) {
  FakeFramedWindow window;
  OuterSizeFit fit(window, kOuter);
  window.set_frame(kFrame);
  run(fit, window, {move_at(500, QPoint(0, 0))}, 1000);
  EXPECT_EQ(window.outer().topLeft(), kCentred);

  run(fit, window, {move_at(OuterSizeFit::kHoldPlaceForMs + 500, QPoint(10, 10))},
      OuterSizeFit::kHoldPlaceForMs + 1000);
  EXPECT_EQ(window.outer(), QRect(QPoint(10, 10), kOuter));
}

TEST(OuterSizeFitTest, AWindowManagerThatInsistsOnItsPlaceWinsInTheEnd) {
  FakeFramedWindow window;
  OuterSizeFit fit(window, kOuter);
  window.set_frame(kFrame);
  qint64 now = 0;
  int next = fit.shown(now);
  // Every placement is answered by a move elsewhere.
  for (int round = 0; round < 1000 && next != OuterSizeFit::kStop; ++round) {
    now += 10;
    window.move_outer_to(QPoint(5, 5));
    next = fit.moved(now);
  }
  EXPECT_EQ(next, OuterSizeFit::kStop);
  EXPECT_LE(window.places, OuterSizeFit::kHoldPlaceForMs / 10 + 2);
}

}  // namespace
}  // namespace torvane::app
