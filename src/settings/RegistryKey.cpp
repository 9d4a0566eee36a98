#include "settings/RegistryKey.h"

#include "engine/BytesText.h"

namespace tessra {

TBytes TRegistryKey::ReadBytes(const QString& name, const TBytes& defaultValue) const {
  if (ValueType(name) != TRegistryValueType::String) {
    return defaultValue;
  }
  const QString text = ReadString(name, QString());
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
