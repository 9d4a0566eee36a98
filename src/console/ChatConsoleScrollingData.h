#pragma once

#include <functional>

namespace tessra {

// The scrolling settings of a chat console. The speeds and ranges of smooth scrolling are fixed:
// the program offers only the switch.
class TScrollingData {
public:
  explicit TScrollingData(std::function<void()> changed);
  TScrollingData(const TScrollingData&) = delete;
  TScrollingData& operator=(const TScrollingData&) = delete;

  bool SmoothScrolling() const { return Smooth; }
  void SetSmoothScrolling(bool on);
  // Pixels per step at full speed.
  static constexpr int MaxScrollSpeed() { return 20; }
  // Distances over which scrolling speeds up and slows down.
  static constexpr int AccelerationRange() { return 210; }
  static constexpr int DecelerationRange() { return 210; }
  // Whether the line limit is enforced while the user is scrolled up.
  bool RemoveLinesWhileScrolledUp() const { return RemoveWhileUp; }
  void SetRemoveLinesWhileScrolledUp(bool on);

private:
  void Notify() const;

  std::function<void()> Changed;
  bool Smooth = false;
  bool RemoveWhileUp = false;
};

} // namespace tessra
