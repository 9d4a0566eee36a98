#pragma once

#include "keyring/PasswordVault.h"

namespace tessra {

// The desktop's own keyring through QtKeychain: the Secret Service on Linux, the Credential
// Manager on Windows, the Keychain on macOS. Entries are filed under service, one per key.
class TKeychainVault : public TPasswordVault {
public:
  explicit TKeychainVault(QString service) : Service(std::move(service)) {}

  void Read(const QString& key, QObject* context, TReadDone done) override;
  void Write(const QString& key, const QByteArray& secret, QObject* context, TDone done) override;
  void Remove(const QString& key, QObject* context, TDone done) override;

private:
  QString Service;
};

} // namespace tessra
