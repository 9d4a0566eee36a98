/*
 * Tracks, for each slot, what the vault holds, what value is wanted and whether a read or a change
 * is under way, and turns that into vault requests, at most one read and one change per slot at a
 * time. ReadMarked fetches a slot the file marks. Keep records the wanted value, and Pump sends it
 * once nothing for that slot is in flight. Each answer goes through Learn to update the vault's
 * reach, then Pump runs again, so a value asked for meanwhile goes out next. Requests counts every
 * outstanding request, ReadsPending only reads, and WhenRead waits on the latter.
 */
#include "keyring/PasswordKeeper.h"

namespace tessra {

namespace {

// Never written: reading it only shows whether the vault answers at all.
const QString kProbeSlot = QStringLiteral("Probe");

} // namespace

TPasswordKeeper::TPasswordKeeper(TPasswordVault* vault, QObject* parent)
    : QObject(parent), Vault(vault) {}

void TPasswordKeeper::Learn(TVaultResult result) {
  // "Not found" comes even without a keyring on some desktops, so it shows nothing.
  if (result == TVaultResult::kOk) {
    VaultReach = TReach::kReachable;
  } else if (result == TVaultResult::kUnavailable) {
    VaultReach = TReach::kUnreachable;
  }
}

void TPasswordKeeper::ReadMarked(const QString& slot,
                                 std::function<void(const QByteArray&)> arrived) {
  // Without a vault, or while a read is already running, the slot is only marked; a repeated
  // call's arrived callback is dropped, not queued.
  TSlot& state = Slots[slot];
  state.Marked = true;
  if (Vault == nullptr || state.Reading) {
    return;
  }
  state.Reading = true;
  ++ReadsPending;
  ++Requests;
  Vault->Read(
      slot, this,
      [this, slot, arrived = std::move(arrived)](TVaultResult result, const QByteArray& secret) {
        --Requests;
        TSlot& read = Slots[slot];
        read.Reading = false;
        Learn(result);
        // Marked is cleared only on a successful read, so a read that failed leaves the marker for
        // InVault to keep on the next save.
        if (result == TVaultResult::kOk) {
          read.Held = secret;
          read.Marked = false;
          arrived(secret);
        }
        // A Keep made while the read ran was held back in Wanted and goes out now.
        Pump(slot);
        Q_EMIT Changed();
        ReadReturned();
      });
}

void TPasswordKeeper::ReadReturned() {
  if (--ReadsPending > 0) {
    return;
  }
  // The waiters are moved out before running, so a callback that starts a new read and calls
  // WhenRead appends to a fresh list rather than the one being walked.
  auto waiting = std::move(AfterReads);
  AfterReads.clear();
  for (auto& [context, then] : waiting) {
    if (context) {
      then();
    }
  }
}

void TPasswordKeeper::WhenRead(QObject* context, std::function<void()> then) {
  if (ReadsPending == 0) {
    then();
    return;
  }
  AfterReads.emplace_back(context, std::move(then));
}

void TPasswordKeeper::Keep(const QString& slot, const QByteArray& value) {
  if (Vault == nullptr) {
    return;
  }
  TSlot& state = Slots[slot];
  // An empty value for a marked slot whose password never arrived means only that it has not
  // arrived, so it must not remove the vault's copy.
  if (value.isEmpty() && state.Marked && !state.Held) {
    return;
  }
  state.Wanted = value;
  Pump(slot);
}

void TPasswordKeeper::Pump(const QString& slot) {
  TSlot& state = Slots[slot];
  if (state.Busy || state.Reading || !state.Wanted) {
    return;
  }
  const QByteArray value = *state.Wanted;
  state.Wanted.reset();
  const bool nothingHeld = !state.Held || state.Held->isEmpty();
  // Nothing is sent when nothing would change: an empty value with nothing or an empty value held
  // needs no removal, and a value equal to Held needs no write.
  if (value.isEmpty() ? nothingHeld : state.Held == value) {
    return;
  }
  state.Busy = true;
  ++Requests;
  // The value is captured so that Finished records exactly what was sent, not a Wanted set later.
  const auto done = [this, slot, value](TVaultResult result) { Finished(slot, result, value); };
  if (value.isEmpty()) {
    Vault->Remove(slot, this, done);
  } else {
    Vault->Write(slot, value, this, done);
  }
}

void TPasswordKeeper::Finished(const QString& slot, TVaultResult result, const QByteArray& value) {
  --Requests;
  TSlot& state = Slots[slot];
  state.Busy = false;
  Learn(result);
  if (result == TVaultResult::kOk) {
    state.Held = value;
    state.Marked = false;
  }
  // A refused write is not tried again until the value changes: the password stays in the file.
  Pump(slot);
  Q_EMIT Changed();
}

bool TPasswordKeeper::InVault(const QString& slot, const QByteArray& value) const {
  const auto it = Slots.find(slot);
  if (it == Slots.end()) {
    return false;
  }
  const TSlot& state = it->second;
  if (value.isEmpty()) {
    // Not arrived (the vault was away this time): the marker stays for the next start.
    return state.Marked && !state.Held;
  }
  // A non-empty value goes to the marker only once the vault has confirmed that very value, so a
  // changed password stays in the file until its write succeeds.
  return Vault != nullptr && state.Held == value;
}

bool TPasswordKeeper::Reading(const QString& slot) const {
  const auto it = Slots.find(slot);
  return it != Slots.end() && it->second.Reading;
}

void TPasswordKeeper::Probe() {
  if (Vault == nullptr || VaultReach != TReach::kUnknown) {
    return;
  }
  ++Requests;
  Vault->Read(kProbeSlot, this, [this](TVaultResult result, const QByteArray&) {
    --Requests;
    if (VaultReach == TReach::kUnknown) {
      // Checked again because another answer may have settled the reach meanwhile; unlike Learn, a
      // probe's kNotFound counts as reachable.
      VaultReach = result == TVaultResult::kUnavailable ? TReach::kUnreachable : TReach::kReachable;
    }
    Q_EMIT Changed();
  });
}

} // namespace tessra
