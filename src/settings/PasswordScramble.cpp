/*
 * Reversible byte shift: ScramblePassword adds each byte's one-based position, taken mod 256, and
 * UnscramblePassword subtracts it again.
 */
#include "settings/PasswordScramble.h"

namespace tessra {

namespace {

TBytes Shift(const TBytes& text, int direction) {
  TBytes result(text);
  for (size_t i = 0; i < result.size(); ++i) {
    // The position wraps, so index 255 adds 0 and index 256 adds 1 again; for example, byte 0x41
    // at index 2 becomes 0x44.
    const auto position = static_cast<unsigned>((i + 1) % 256);
    const auto byte = static_cast<unsigned char>(result[i]);
    result[i] = static_cast<char>(
        static_cast<unsigned char>(direction > 0 ? byte + position : byte + 256U - position));
  }
  return result;
}

} // namespace

TBytes ScramblePassword(const TBytes& text) {
  return Shift(text, 1);
}
TBytes UnscramblePassword(const TBytes& text) {
  return Shift(text, -1);
}

} // namespace tessra
