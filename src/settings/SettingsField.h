#pragma once

#include <cstdint>
#include <span>
#include <variant>

#include <QString>

#include "settings/ColorCode.h"
#include "settings/FontSettings.h"
#include "settings/Settings.h"

namespace tessra {

// The point while loading after which one of the loading hooks runs: each needs
// the values read up to there, so it is pinned to the field that completes them.
enum class TLoadHook { kNone, kApplyLayout, kSetProxy, kApplyConsole, kApplyFonts, kSetLogging };

// A saved password: either the password itself (scrambled as bytes, or as typed text) or,
// when the keyring holds it, an empty password and a marker named after it plus "InKeyring".
struct TPasswordField {
  QString TSettings::*Field;
  bool TSettings::*InKeyring;
  bool Scrambled;

  bool operator==(const TPasswordField&) const = default;
};

// A string whose default is another field's value as read before it.
struct TStringDefaultingTo {
  QString TSettings::*Field;
  QString TSettings::*Default;

  bool operator==(const TStringDefaultingTo&) const = default;
};

// One value under "Software\\Tessra": its name, the field of TSettings it holds and, by
// the field's type, how it is stored. Booleans, integers and colours are dwords, strings
// are text, a font is a group of eight values named after the prefix in Name.
struct TSettingField {
  using TMember = std::variant<bool TSettings::*, int32_t TSettings::*, TColorCode TSettings::*,
                               QString TSettings::*, TPasswordField, TStringDefaultingTo,
                               TFontSettings TSettings::*>;

  const char* Name;
  TMember Member;
  TLoadHook After = TLoadHook::kNone;
};

// Every main setting in the order it is written and read; the one list both loading and
// saving walk, so a setting cannot be saved and then forgotten when reading back.
std::span<const TSettingField> SettingsFields();

} // namespace tessra
