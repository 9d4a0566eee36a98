/*
 * Stores the two scrolling switches and calls the change callback, when one is set, after each
 * change.
 */
#include "console/ChatConsoleScrollingData.h"

namespace tessra {

TScrollingData::TScrollingData(std::function<void()> changed) : Changed(std::move(changed)) {}

void TScrollingData::Notify() const {
  if (Changed) {
    Changed();
  }
}

void TScrollingData::SetSmoothScrolling(bool on) {
  Smooth = on;
  Notify();
}

void TScrollingData::SetRemoveLinesWhileScrolledUp(bool on) {
  RemoveWhileUp = on;
  Notify();
}

} // namespace tessra
