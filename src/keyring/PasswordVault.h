#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

class QObject;

namespace tessra {

// How a request to the password vault ended. kNotFound: the vault answered and holds nothing
// under the key. kUnavailable: no vault answered (none running, locked and not unlocked, refused).
enum class TVaultResult { kOk, kNotFound, kUnavailable };

// A store of secrets outside the settings file, such as the desktop's keyring. Every request
// returns at once and reports later, on the thread's event loop: unlocking a keyring may wait for
// the user, and the window must not wait with it. A report is dropped when context is destroyed
// before it arrives.
class TPasswordVault {
public:
  using TReadDone = std::function<void(TVaultResult result, const QByteArray& secret)>;
  using TDone = std::function<void(TVaultResult result)>;

  virtual ~TPasswordVault() = default;

  virtual void Read(const QString& key, QObject* context, TReadDone done) = 0;
  virtual void Write(const QString& key, const QByteArray& secret, QObject* context,
                     TDone done) = 0;
  // Removing what is not there is kOk: the key holds nothing afterwards either way.
  virtual void Remove(const QString& key, QObject* context, TDone done) = 0;
};

} // namespace tessra
