/*
 * Escapes control characters for display, with one function for UTF-16 text and one for raw bytes.
 * Each first checks whether any control character is present and returns its input unchanged when
 * none is found. Otherwise it rebuilds the string, putting a four-character escape from
 * AppendEscape in place of each control character.
 */
#include "text/ControlCharacters.h"

#include <algorithm>

namespace tessra {

namespace {

bool IsControl(char16_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool IsControlByte(unsigned char c) {
  return (c < 0x20 && c != '\t') || c == 0x7F;
}

template <typename TString> void AppendEscape(TString& out, unsigned value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '\\';
  out += 'x';
  // Only the low byte of value is written; callers pass at most 0x9F, so two digits are enough:
  // 0x1B becomes "\x1B".
  out += kHex[(value >> 4) & 0xF];
  out += kHex[value & 0xF];
}

} // namespace

QString EscapeControlCharacters(const QString& text) {
  if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return IsControl(c.unicode()); })) {
    return text;
  }
  QString escaped;
  escaped.reserve(text.size() + 16);
  for (const QChar c : text) {
    if (IsControl(c.unicode())) {
      AppendEscape(escaped, c.unicode());
    } else {
      escaped += c;
    }
  }
  return escaped;
}

QByteArray EscapeControlBytes(const QByteArray& bytes) {
  if (std::none_of(bytes.cbegin(), bytes.cend(),
                   [](char c) { return IsControlByte(static_cast<unsigned char>(c)); })) {
    return bytes;
  }
  QByteArray escaped;
  escaped.reserve(bytes.size() + 16);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsControlByte(byte)) {
      AppendEscape(escaped, byte);
    } else {
      escaped += c;
    }
  }
  return escaped;
}

} // namespace tessra
