/*
 * Reads and writes the saved logins and the user-defined dimensions as registry subkeys, one per
 * account or dimension. Each save first deletes every existing subkey, so the stored set is
 * exactly what the list holds. Each load rebuilds the in-memory set from the subkey names.
 * Passwords pass through the scramble functions in both directions, and a keyring marker takes the
 * password's place once the caller confirms the keyring holds it.
 */
#include "settings/LoginStore.h"

#include "settings/PasswordScramble.h"
#include "settings/SettingsStore.h"

namespace tessra {

namespace {

bool UsableKeyName(const QString& name) {
  // A backslash would act as a path separator and turn one name into nested keys.
  return !name.isEmpty() && !name.contains(QLatin1Char('\\'));
}

const QString kPasswordValue = QStringLiteral("Password");
const QString kMarkerValue = QStringLiteral("PasswordInKeyring");

QString SubKey(const QString& parent, const QString& name) {
  return parent + QLatin1Char('\\') + name;
}

// Only direct subkeys are deleted, and a missing key leaves nothing to do.
void DeleteAllSubKeys(TRegistry& registry, const QString& path) {
  if (auto key = registry.OpenKey(path, false)) {
    for (const QString& name : key->SubKeyNames()) {
      key->DeleteSubKey(name);
    }
  }
}

} // namespace

void LoadLogins(TRegistry& registry, TLoginArray& logins,
                const std::function<void(const QString& account)>& markedInKeyring) {
  logins.Clear();
  QStringList names;
  if (auto key = registry.OpenKey(kLoginsKey, false)) {
    names = key->SubKeyNames();
  }
  for (const QString& name : names) {
    if (auto key = registry.OpenKey(SubKey(kLoginsKey, name), false)) {
      // Accounts differing only in case fall into one entry, since the array matches names
      // regardless of case.
      logins.SetLoginPassword(name, UnscramblePassword(key->ReadBytes(kPasswordValue, {})));
      logins.SetLastCharacter(name, key->ReadString(QStringLiteral("LastChar"), QString()));
      // If the file also held a password, the late keyring value is dropped by LoadAccounts'
      // callback, which fills only empty passwords.
      if (markedInKeyring && key->ReadBool(kMarkerValue, false)) {
        markedInKeyring(name);
      }
    }
  }
}

void SaveLogins(TRegistry& registry, const TLoginArray& logins, const TInKeyring& inKeyring) {
  DeleteAllSubKeys(registry, kLoginsKey);
  for (int i = 0; i < logins.Count(); ++i) {
    const TLoginInfo& login = logins.Get(i);
    if (!UsableKeyName(login.Account)) {
      continue;
    }
    if (auto key = registry.OpenKey(SubKey(kLoginsKey, login.Account), true)) {
      // The scrambled copy goes only once the keyring has confirmed it holds this password.
      const bool kept = inKeyring && inKeyring(login.Account, login.Password);
      // A kept password is written as an empty scrambled value, so the Password value exists in
      // both cases.
      key->WriteBytes(kPasswordValue, ScramblePassword(kept ? TBytes() : login.Password));
      if (kept) {
        key->WriteBool(kMarkerValue, true);
      }
      key->WriteString(QStringLiteral("LastChar"), login.LastChar);
    }
  }
}

void LoadDimensions(TRegistry& registry, TDimensionList& dimensions) {
  // Deleting from the end keeps the remaining lower indices valid.
  for (int i = dimensions.Count() - 1; i >= 0; --i) {
    if (!dimensions.Get(i)->BuiltIn) {
      dimensions.Delete(i);
    }
  }
  QStringList names;
  if (auto key = registry.OpenKey(kDimensionsKey, false)) {
    names = key->SubKeyNames();
  }
  for (const QString& name : names) {
    if (auto key = registry.OpenKey(SubKey(kDimensionsKey, name), false)) {
      const QString host = key->ReadString(QStringLiteral("Host"), QString());
      const int32_t port = key->ReadInteger(QStringLiteral("Port"), kDefaultDimensionPort);
      const QString description = key->ReadString(QStringLiteral("Description"), QString());
      // Loaded entries are marked as not built in, so the next load deletes them and the next save
      // writes them.
      dimensions.AddNew(name, description, port, host)->SetBuiltIn(false);
    }
  }
}

void SaveDimensions(TRegistry& registry, const TDimensionList& dimensions) {
  DeleteAllSubKeys(registry, kDimensionsKey);
  for (int i = 0; i < dimensions.Count(); ++i) {
    const TDimensionInfo* dimension = dimensions.Get(i);
    // Built-in dimensions are never written.
    if (dimension->BuiltIn || !UsableKeyName(dimension->Name)) {
      continue;
    }
    if (auto key = registry.OpenKey(SubKey(kDimensionsKey, dimension->Name), true)) {
      key->WriteString(QStringLiteral("Description"), dimension->Description);
      key->WriteString(QStringLiteral("Host"), dimension->Host);
      key->WriteInteger(QStringLiteral("Port"), dimension->Port);
    }
  }
}

// Must run before LoadDimensions, which deletes every entry not marked as built in.
void MarkBuiltInDimensions(TDimensionList& dimensions) {
  for (int i = 0; i < dimensions.Count(); ++i) {
    dimensions.Get(i)->SetBuiltIn(true);
  }
}

} // namespace tessra
