#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include "keyring/PasswordVault.h"

namespace tessra {

// Where each saved password lives: in the vault (the desktop's keyring) when one answers, in the
// settings file otherwise. A password is named by its slot (its place in the settings layout).
//
// The settings file stays the authority on what is saved: for each slot it holds either the
// password itself or a marker that the vault holds it. The marker is written only for a value the
// vault has confirmed, so a failed or unfinished write leaves the password in the file and nothing
// is lost. Without a vault every password stays in the file, as it always did.
class TPasswordKeeper : public QObject {
  Q_OBJECT

public:
  enum class TReach { kUnknown, kReachable, kUnreachable };

  explicit TPasswordKeeper(TPasswordVault* vault, QObject* parent = nullptr);

  bool HasVault() const { return Vault != nullptr; }
  // What the last answer (or its absence) said about the vault.
  TReach Reach() const { return VaultReach; }

  // The settings file marks slot as held by the vault: it is read, and arrived gets the
  // password once it is there. When it cannot be read, the marker is kept for a later start.
  void ReadMarked(const QString& slot, std::function<void(const QByteArray&)> arrived);
  // slot should now hold value: the vault is brought to hold it (written, or removed when
  // value is empty). A slot still being read, or marked but unreadable, is not emptied: its
  // empty value only means the password has not arrived.
  void Keep(const QString& slot, const QByteArray& value);
  // For saving: true when the file should carry the marker rather than value.
  bool InVault(const QString& slot, const QByteArray& value) const;

  bool Reading(const QString& slot) const;
  int PendingReads() const { return ReadsPending; }
  // True when no request to the vault is outstanding.
  bool Idle() const { return Requests == 0; }
  // Runs then at once when no read is pending, else once the last one has returned (not at all
  // when context is gone by then).
  void WhenRead(QObject* context, std::function<void()> then);
  // Asks the vault a harmless question when nothing has shown yet whether it answers.
  void Probe();

Q_SIGNALS:
  // A password arrived, the vault confirmed or refused a change, or its reach became known.
  void Changed();

private:
  struct TSlot {
    std::optional<QByteArray> Held; // what the vault is known to hold
    bool Marked = false;            // the file says the vault holds it; not read yet
    bool Reading = false;
    bool Busy = false;                // a write or removal is on its way
    std::optional<QByteArray> Wanted; // the value asked for while busy or reading
  };

  void Pump(const QString& slot);
  void Finished(const QString& slot, TVaultResult result, const QByteArray& value);
  void Learn(TVaultResult result);
  void ReadReturned();

  TPasswordVault* Vault;
  TReach VaultReach = TReach::kUnknown;
  std::map<QString, TSlot> Slots;
  int ReadsPending = 0;
  int Requests = 0;
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> AfterReads;
};

} // namespace tessra
