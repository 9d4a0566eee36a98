/*
 * Moves the view's offset toward its target within 0 to Max, counted up from the bottom. ScrollTo
 * sets the target (or, without smoothing, the offset itself), and each Step moves the offset by
 * Speed, which grows over long distances and falls within the deceleration range. LineAdded,
 * LineDropped and SetMaximum keep offset, target and maximum consistent as the console's total
 * height changes.
 */
#include "console/SmoothScroller.h"

#include <algorithm>
#include <cstdlib>

namespace tessra {

bool TSmoothScroller::ScrollTo(int offset) {
  if (Settings.SmoothScrolling()) {
    if (offset == Goal) {
      return false;
    }
    Goal = std::clamp(offset, 0, Max);
    // A distance of at least the acceleration range starts at full speed; a shorter one keeps the
    // speed it has.
    if (std::abs(Goal - Current) >= Settings.AccelerationRange()) {
      Speed = Settings.MaxScrollSpeed();
    }
    return true;
  }
  if (offset == Current) {
    return false;
  }
  // Without smoothing the target has no motion to lead; it follows the offset so that the line
  // limit and new lines see the user scrolled up either way.
  Current = std::clamp(offset, 0, Max);
  Goal = Current;
  return true;
}

void TSmoothScroller::JumpTo(int offset) {
  Current = std::clamp(offset, 0, Max);
  Goal = Current;
}

void TSmoothScroller::Step() {
  const int direction = Goal > Current ? 1 : -1;
  Current += direction * Speed;
  // Reaching or passing the target snaps to it and drops the speed to 1, so the next scroll starts
  // slowly.
  if ((direction > 0 && Current >= Goal) || (direction < 0 && Current <= Goal)) {
    Current = Goal;
    Speed = 1;
    return;
  }
  const int remaining = std::abs(Goal - Current);
  // With speed 5, a deceleration range of 20 and 18 pixels left, the speed falls to 4; it never
  // goes below 1.
  if (remaining <= Settings.DecelerationRange()) {
    Speed = std::max(1, Speed - 1);
  } else if (Speed < Settings.MaxScrollSpeed()) {
    Speed = remaining >= Settings.AccelerationRange() ? Settings.MaxScrollSpeed() : Speed + 1;
  }
}

void TSmoothScroller::SetMaximum(int maximum) {
  Max = maximum;
  Clamp();
}

void TSmoothScroller::LineAdded(int height) {
  // Scrolled up, offset and maximum both grow by the new line's height, so the same text stays in
  // view; a target that was reached moves along with them.
  if (Current > 0) {
    if (Goal == Current) {
      Goal += height;
    }
    Current += height;
    Max += height;
  } else if (Settings.SmoothScrolling()) {
    Current += height;
    Goal = 0;
  }
  Current = std::min(Current, Max);
  Goal = std::min(Goal, Max);
}

void TSmoothScroller::LineDropped(int height) {
  Max = std::max(0, Max - height);
}

void TSmoothScroller::Clamp() {
  Max = std::max(Max, 0);
  Current = std::clamp(Current, 0, Max);
  Goal = std::clamp(Goal, 0, Max);
}

} // namespace tessra
