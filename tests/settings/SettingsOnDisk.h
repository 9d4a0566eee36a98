#pragma once

#include <QString>

#include "settings/FileRegistry.h"
#include "settings/LoginArray.h"
#include "settings/LoginStore.h"
#include "settings/SettingsStore.h"

namespace tessra::test {

// What a window starting on the settings file now would read: its settings and its logins.
inline bool LoadSettingsOnDisk(const QString& path, TSettings& settings, TLoginArray& logins) {
  TFileRegistry registry(path);
  registry.Load();
  TSettingsHooks hooks;
  hooks.LoadAccounts = [&logins](TRegistry& store) { LoadLogins(store, logins); };
  return LoadSettings(registry, settings, hooks);
}

} // namespace tessra::test
