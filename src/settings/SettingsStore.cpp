/*
 * Moves TSettings to and from a key-value store by walking the SettingsFields table. std::visit
 * sends each field to a typed read or write, and passwords and font groups each expand to several
 * values. LoadSettings loads the accounts and tool bars, resets the fields to their defaults, then
 * reads each field and runs the hook pinned after it. SaveSettings lets its hooks gather current
 * values into settings before anything is written. The muted channels of each character are kept
 * as one line-separated text value.
 */
#include "settings/SettingsStore.h"

#include <variant>

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

#include "engine/BytesText.h"
#include "settings/PasswordScramble.h"
#include "settings/SettingsField.h"

namespace tessra {

namespace {

// For example, "SocksPass" gives the marker "SocksPassInKeyring".
QString MarkerName(const QString& name) {
  return name + QStringLiteral("InKeyring");
}

void ReadPassword(const TRegistryKey& key, const QString& name, const TPasswordField& field,
                  TSettings& s) {
  // A scrambled password is read as bytes with an empty default, unscrambled and decoded as UTF-8.
  // A plain one keeps the current value when absent.
  s.*field.Field = field.Scrambled ? Utf8Text(UnscramblePassword(key.ReadBytes(name, TBytes())))
                                   : key.ReadString(name, s.*field.Field);
  s.*field.InKeyring = key.ReadBool(MarkerName(name), false);
}

// A file written before the keyring was used has no marker: it reads as "in the file". The
// marker is only written when set, so a file without any keyring looks as it always did.
void WritePassword(TRegistryKey& key, const QString& name, const TPasswordField& field,
                   const TSettings& s) {
  const bool inKeyring = s.*field.InKeyring;
  // When the keyring holds the password, an empty one is written in its place so the store never
  // receives the secret.
  const QString password = inKeyring ? QString() : s.*field.Field;
  if (field.Scrambled) {
    key.WriteBytes(name, ScramblePassword(Utf8Bytes(password)));
  } else {
    key.WriteString(name, password);
  }
  if (inKeyring) {
    key.WriteBool(MarkerName(name), true);
  } else {
    key.DeleteValue(MarkerName(name));
  }
}

// Overloads for std::visit: one lambda for each way a field is stored.
template <class... TVisitors> struct TOverloaded : TVisitors... { using TVisitors::operator()...; };
// Spelled out: clang before 17 does not deduce an aggregate's template arguments by itself.
template <class... TVisitors> TOverloaded(TVisitors...) -> TOverloaded<TVisitors...>;

// Each read passes the field's current value as the default, so a value missing from the store
// keeps the default that LoadSettings put there.
void ReadField(const TRegistryKey& key, const TSettingField& field, TSettings& s) {
  const QString name = QLatin1String(field.Name);
  std::visit(TOverloaded{
                 [&](bool TSettings::*member) { s.*member = key.ReadBool(name, s.*member); },
                 [&](int32_t TSettings::*member) { s.*member = key.ReadInteger(name, s.*member); },
                 [&](TColorCode TSettings::*member) { s.*member = key.ReadDword(name, s.*member); },
                 [&](QString TSettings::*member) { s.*member = key.ReadString(name, s.*member); },
                 [&](TPasswordField password) { ReadPassword(key, name, password, s); },
                 [&](TStringDefaultingTo string) {
                   // The fallback is the other field as already read. If IgnoreAllFolder is
                   // absent, it takes whatever VeyraDirectory holds after its own read.
                   s.*string.Field = key.ReadString(name, s.*string.Default);
                 },
                 [&](TFontSettings TSettings::*member) { ReadFontGroup(key, name, s.*member); },
             },
             field.Member);
}

void WriteField(TRegistryKey& key, const TSettingField& field, const TSettings& s) {
  const QString name = QLatin1String(field.Name);
  std::visit(TOverloaded{
                 [&](bool TSettings::*member) { key.WriteBool(name, s.*member); },
                 [&](int32_t TSettings::*member) { key.WriteInteger(name, s.*member); },
                 [&](TColorCode TSettings::*member) { key.WriteDword(name, s.*member); },
                 [&](QString TSettings::*member) { key.WriteString(name, s.*member); },
                 [&](TPasswordField password) { WritePassword(key, name, password, s); },
                 [&](TStringDefaultingTo string) { key.WriteString(name, s.*string.Field); },
                 [&](TFontSettings TSettings::*member) { WriteFontGroup(key, name, s.*member); },
             },
             field.Member);
}

void RunLoadHook(TLoadHook hook, const TSettings& s, const TSettingsHooks& hooks) {
  switch (hook) {
  case TLoadHook::kNone:
    return;
  case TLoadHook::kApplyLayout:
    if (hooks.ApplyLayout) {
      hooks.ApplyLayout(s);
    }
    return;
  case TLoadHook::kSetProxy:
    if (hooks.SetProxy) {
      hooks.SetProxy(s);
    }
    return;
  case TLoadHook::kApplyConsole:
    if (hooks.ApplyConsole) {
      hooks.ApplyConsole(s);
    }
    return;
  case TLoadHook::kApplyFonts:
    if (hooks.ApplyFonts) {
      hooks.ApplyFonts(s);
    }
    return;
  case TLoadHook::kSetLogging:
    if (hooks.SetLogging) {
      // This hook receives only the Logging switch, not the whole settings.
      hooks.SetLogging(s.Logging);
    }
    return;
  }
}

} // namespace

// On Windows this is "Logs" beside the executable, elsewhere "Logs" in the app data folder, always
// with a trailing separator in native form.
QString DefaultLoggingFolder() {
#ifdef Q_OS_WIN
  const QString base = QCoreApplication::applicationDirPath();
#else
  const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
#endif
  return QDir::toNativeSeparators(base + QStringLiteral("/Logs/"));
}

void ReadFontGroup(const TRegistryKey& key, const QString& prefix, TFontSettings& font) {
  // Each value name is the prefix plus a suffix, for example "OutputMemo_FontSize", and each read
  // falls back to the font's current value.
  font.CharSet = key.ReadInteger(prefix + QStringLiteral("_FontCharSet"), font.CharSet);
  font.Color = key.ReadDword(prefix + QStringLiteral("_FontColor"), font.Color);
  font.Name = key.ReadString(prefix + QStringLiteral("_FontName"), font.Name);
  font.Size = key.ReadInteger(prefix + QStringLiteral("_FontSize"), font.Size);
  font.Bold = key.ReadBool(prefix + QStringLiteral("_FontBold"), font.Bold);
  font.Underline = key.ReadBool(prefix + QStringLiteral("_FontUnderline"), font.Underline);
  font.Italic = key.ReadBool(prefix + QStringLiteral("_FontItalic"), font.Italic);
  font.StrikeOut = key.ReadBool(prefix + QStringLiteral("_FontStrikeOut"), font.StrikeOut);
}

void WriteFontGroup(TRegistryKey& key, const QString& prefix, const TFontSettings& font) {
  key.WriteInteger(prefix + QStringLiteral("_FontCharSet"), font.CharSet);
  key.WriteDword(prefix + QStringLiteral("_FontColor"), font.Color);
  key.WriteString(prefix + QStringLiteral("_FontName"), font.Name);
  key.WriteInteger(prefix + QStringLiteral("_FontSize"), font.Size);
  key.WriteBool(prefix + QStringLiteral("_FontBold"), font.Bold);
  key.WriteBool(prefix + QStringLiteral("_FontUnderline"), font.Underline);
  key.WriteBool(prefix + QStringLiteral("_FontItalic"), font.Italic);
  key.WriteBool(prefix + QStringLiteral("_FontStrikeOut"), font.StrikeOut);
}

bool LoadSettings(TRegistry& registry, TSettings& settings, const TSettingsHooks& hooks) {
  if (hooks.LoadAccounts) {
    hooks.LoadAccounts(registry);
  }
  // Held open to the end: the file store then writes everything at once.
  const auto toolbars = registry.OpenKey(kToolbarsKey, true);
  if (toolbars && hooks.LoadToolbars) {
    hooks.LoadToolbars(*toolbars);
  }

  // Whatever happens below, the fields start from their defaults (an unopenable
  // store must not leave OnStartup at 0 or the reconnect limits at nothing).
  const TSettings defaults;
  // These two keep the caller's values through the reset, because their defaults are the controls'
  // current heights rather than fixed numbers.
  const int32_t groupsHeight = settings.GroupsTreeViewHeight;
  const int32_t inputHeight = settings.InputPanelHeight;
  settings = defaults;
  settings.GroupsTreeViewHeight = groupsHeight;
  settings.InputPanelHeight = inputHeight;
  // Defaults that cannot be field initialisers: a copy of VeyraDirectory's default and a folder
  // computed at run time.
  settings.IgnoreAllFolder = settings.VeyraDirectory;
  settings.LoggingFolder = DefaultLoggingFolder();

  const auto key = registry.OpenKey(kSettingsKey, false);
  if (!key) {
    // Returns false with the defaults in place, after the accounts and tool bars have already been
    // loaded.
    return false;
  }
  for (const TSettingField& field : SettingsFields()) {
    ReadField(*key, field, settings);
    // The hook sees every field read so far, as the table order guarantees.
    RunLoadHook(field.After, settings, hooks);
  }
  return true;
}

bool SaveSettings(TRegistry& registry, TSettings& settings, const TSettingsHooks& hooks) {
  // Opened first and held to the end, so the file store writes once.
  const auto toolbars = registry.OpenKey(kToolbarsKey, true);
  if (hooks.SaveAccounts) {
    hooks.SaveAccounts(registry);
  }
  if (toolbars && hooks.SaveToolbars) {
    hooks.SaveToolbars(*toolbars);
  }
  // settings is non-const because these hooks fill it from the controls and the engine before
  // anything is written. MarkKeptPasswords comes last because GetProxy overwrites SocksPass.
  if (hooks.GatherFromControls) {
    hooks.GatherFromControls(settings);
  }
  if (hooks.GetProxy) {
    hooks.GetProxy(settings);
  }
  if (hooks.MarkKeptPasswords) {
    hooks.MarkKeptPasswords(settings);
  }
  const auto key = registry.OpenKey(kSettingsKey, true);
  if (!key) {
    // By this point the accounts and tool bars have already been saved, even when false is
    // returned.
    return false;
  }
  for (const TSettingField& field : SettingsFields()) {
    WriteField(*key, field, settings);
  }
  return true;
}

QStringList LoadMutedChannels(TRegistry& registry, const QString& currentChar) {
  const auto key = registry.OpenKey(kMutedChannelsKey, true);
  // With an empty character name or no key, the result is an empty list.
  if (!key || currentChar.isEmpty()) {
    return {};
  }
  const QRegularExpression kLineEnd(QStringLiteral("\r\n|\r|\n"));
  // Any line ending splits the text, and empty lines are dropped: "a\r\nb\r\n" gives ["a", "b"].
  return key->ReadString(currentChar, QString()).split(kLineEnd, Qt::SkipEmptyParts);
}

void SaveMutedChannels(TRegistry& registry, const QString& currentChar,
                       const QStringList& channels) {
  const auto key = registry.OpenKey(kMutedChannelsKey, true);
  if (!key || currentChar.isEmpty()) {
    return;
  }
  QString text;
  for (const QString& channel : channels) {
    // Every channel, including the last, is followed by CRLF; an empty list writes an empty
    // string.
    text += channel + QStringLiteral("\r\n");
  }
  key->WriteString(currentChar, text);
}

} // namespace tessra
