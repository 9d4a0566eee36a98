#pragma once

#include "console/ChatConsoleScrollingData.h"

namespace tessra {

// Where the console's view is, counted in pixels scrolled up from the bottom (0 shows the newest
// line at the bottom edge). With smooth scrolling a scroll sets a target that the offset then
// moves toward one step per paint, speeding up over long distances and slowing down near the
// end; without it the offset jumps and the target follows it.
class TSmoothScroller {
public:
  explicit TSmoothScroller(const TScrollingData& settings) : Settings(settings) {}

  int Offset() const { return Current; }
  int Target() const { return Goal; }
  int Maximum() const { return Max; }
  // Where the view is going: the target with smooth scrolling, else the offset.
  int Position() const { return Settings.SmoothScrolling() ? Goal : Current; }
  // Whether the user has scrolled away from the newest line.
  bool ScrolledUp() const { return Position() > 0; }
  // Whether a smooth scroll is under way.
  bool Moving() const { return Settings.SmoothScrolling() && Goal != Current; }

  // Scrolls to `offset`; returns false when that is where the view already goes.
  bool ScrollTo(int offset);
  // Puts offset and target at `offset` at once (dragging the scroll bar's thumb).
  void JumpTo(int offset);
  // One step of a smooth scroll toward the target.
  void Step();
  // Ends a smooth scroll's momentum.
  void Rest() { Speed = 1; }

  // The total height changed; keeps offset and target within the new maximum.
  void SetMaximum(int maximum);
  // Shows the oldest line (the first line of an empty console).
  void ShowTop() { Current = Max; }
  // A line `height` pixels high arrived at the bottom: scrolled up, the text in view stays where
  // it is; at the bottom with smooth scrolling, the new line slides in from below.
  void LineAdded(int height);
  // The oldest line, `height` pixels high, was dropped.
  void LineDropped(int height);
  void Clamp();

private:
  const TScrollingData& Settings;
  int Current = 0;
  int Goal = 0;
  int Max = 0;
  int Speed = 1;
};

} // namespace tessra
