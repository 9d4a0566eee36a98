#pragma once

#include <functional>

#include "engine/DimensionList.h"
#include "settings/LoginArray.h"
#include "settings/Registry.h"

namespace tessra {

// Saved logins under "Software\\Tessra\\Logins\\<account>": Password (REG_SZ,
// scrambled; empty when not remembered), LastChar (REG_SZ) and, when the
// keyring holds the password instead, PasswordInKeyring (REG_DWORD 1).
// markedInKeyring, when set, hears of every account whose password the keyring holds.
void LoadLogins(TRegistry& registry, TLoginArray& logins,
                const std::function<void(const QString& account)>& markedInKeyring = {});
// Rewrites the whole Logins key. An account name that cannot be a key name
// (empty, or holding a backslash, which would make nested keys) is not saved.
// inKeyring, when set, says which passwords the keyring holds: those get the
// marker in place of the password.
using TInKeyring = std::function<bool(const QString& account, const TBytes& password)>;
void SaveLogins(TRegistry& registry, const TLoginArray& logins, const TInKeyring& inKeyring = {});

// User-defined dimensions under "Software\\Tessra\\Dimensions\\<name>": Host
// (REG_SZ), Port (REG_DWORD, 7012 when missing), Description (REG_SZ).
// Loading replaces every dimension of the list that is not built in.
void LoadDimensions(TRegistry& registry, TDimensionList& dimensions);
// Rewrites the whole Dimensions key from the list's user-defined dimensions.
void SaveDimensions(TRegistry& registry, const TDimensionList& dimensions);

// Marks every dimension now in the list as built in (the engine's own, before
// any user dimension is loaded).
void MarkBuiltInDimensions(TDimensionList& dimensions);

inline constexpr int32_t kDefaultDimensionPort = 7012;

} // namespace tessra
