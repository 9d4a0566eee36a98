/*
 * Writes a window's tool-bar and dock layout as base64 text with a version stamp beside it, and
 * restores it only when the stored stamp equals the version the caller passes now.
 */
#include "settings/ToolbarLayout.h"

namespace tessra {

void SaveToolbarLayout(TRegistryKey& key, const QMainWindow& window, int version) {
  key.WriteString(QStringLiteral("State"),
                  QString::fromLatin1(window.saveState(version).toBase64()));
  key.WriteInteger(QStringLiteral("Version"), version);
}

bool RestoreToolbarLayout(const TRegistryKey& key, QMainWindow& window, int version) {
  // A missing Version reads as -1, so an absent layout stops here for any caller version other
  // than -1.
  if (key.ReadInteger(QStringLiteral("Version"), -1) != version) {
    return false;
  }
  // Strict decoding makes a corrupt string fail instead of yielding partial bytes.
  const QByteArray::FromBase64Result state =
      QByteArray::fromBase64Encoding(key.ReadString(QStringLiteral("State"), QString()).toLatin1(),
                                     QByteArray::AbortOnBase64DecodingErrors);
  // restoreState checks the blob itself and refuses anything malformed.
  return state && !state.decoded.isEmpty() && window.restoreState(state.decoded, version);
}

} // namespace tessra
