#include "settings/RegistryKey.h"

#include "engine/BytesText.h"

namespace tessra {

TBytes TRegistryKey::ReadBytes(const QString& name, const TBytes& defaultValue) const {
  // Read as text even when missing: the file store remembers the default it handed out, so that
  // writing it back unchanged is not taken for a change.
  const QString text = ReadString(name, Latin1Text(defaultValue));
  if (ValueType(name) != TRegistryValueType::String) {
    return defaultValue;
  }
  bool narrow = true;
  for (const QChar c : text) {
    if (c.unicode() > 0xFF) {
      narrow = false;
      break;
    }
  }
  return narrow ? Latin1Bytes(text) : Utf8Bytes(text);
}

void TRegistryKey::WriteBytes(const QString& name, const TBytes& value) {
  WriteString(name, Latin1Text(value));
}

} // namespace tessra
