// A stand-in for one running Tessra+ window, for the tests that run two of them on one settings
// file. It takes the window's road through the settings: the saved logins and every main value
// loaded at the start, the muted channels of its character loaded, then (once told) the muted
// channels and everything else saved at the end.
//
//   settings_writer FILE [option NAME=VALUE] [login ACCOUNT=CHARACTER] [mute CHARACTER=CHANNEL]
//
// It prints "loaded" once it has read the file, waits for a line on its standard input, saves,
// prints "saved" and ends with 0; 2 for arguments it cannot use.

#include <iostream>
#include <string>
#include <variant>

#include <QCoreApplication>
#include <QStringList>

#include "settings/FileRegistry.h"
#include "settings/LoginArray.h"
#include "settings/LoginStore.h"
#include "settings/SettingsField.h"
#include "settings/SettingsStore.h"

namespace {

using namespace tessra;

struct TChanges {
  QList<std::pair<QString, QString>> Options;
  QList<std::pair<QString, QString>> Logins;
  QString MuteCharacter;
  QString MuteChannel;
};

// Sets a main value the way the options dialog does: in the window's fields only.
bool SetOption(TSettings& settings, const QString& name, const QString& value) {
  for (const TSettingField& field : SettingsFields()) {
    if (name != QLatin1String(field.Name)) {
      continue;
    }
    if (const auto* flag = std::get_if<bool TSettings::*>(&field.Member)) {
      settings.*(*flag) = value == QLatin1String("1");
      return true;
    }
    if (const auto* number = std::get_if<int32_t TSettings::*>(&field.Member)) {
      settings.*(*number) = value.toInt();
      return true;
    }
    if (const auto* text = std::get_if<QString TSettings::*>(&field.Member)) {
      settings.*(*text) = value;
      return true;
    }
    return false;
  }
  return false;
}

bool ReadChanges(const QStringList& arguments, TChanges& changes) {
  for (qsizetype i = 2; i + 1 < arguments.size(); i += 2) {
    const QString& kind = arguments[i];
    const qsizetype split = arguments[i + 1].indexOf(QLatin1Char('='));
    if (split <= 0) {
      return false;
    }
    const QString left = arguments[i + 1].left(split);
    const QString right = arguments[i + 1].mid(split + 1);
    if (kind == QLatin1String("option")) {
      changes.Options.append({left, right});
    } else if (kind == QLatin1String("login")) {
      changes.Logins.append({left, right});
    } else if (kind == QLatin1String("mute")) {
      changes.MuteCharacter = left;
      changes.MuteChannel = right;
    } else {
      return false;
    }
  }
  return arguments.size() >= 2 && arguments.size() % 2 == 0;
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  TChanges changes;
  if (!ReadChanges(arguments, changes)) {
    std::cerr << "usage: settings_writer FILE [option|login|mute NAME=VALUE]...\n";
    return 2;
  }

  TFileRegistry registry(arguments[1]);
  registry.OnProblem = [](TFileRegistry&, const QString& message) {
    std::cerr << message.toStdString() << '\n';
  };
  registry.Load();
  TSettings settings;
  TLoginArray logins;
  TSettingsHooks hooks;
  hooks.LoadAccounts = [&logins](TRegistry& store) { LoadLogins(store, logins); };
  hooks.SaveAccounts = [&logins](TRegistry& store) { SaveLogins(store, logins); };
  LoadSettings(registry, settings, hooks);
  QStringList muted = LoadMutedChannels(registry, changes.MuteCharacter);

  for (const auto& [name, value] : changes.Options) {
    if (!SetOption(settings, name, value)) {
      std::cerr << "no such option: " << name.toStdString() << '\n';
      return 2;
    }
  }
  for (const auto& [account, character] : changes.Logins) {
    if (logins.GetLoginPassword(account).empty()) {
      logins.SetLoginPassword(account, "secret");
    }
    logins.SetLastCharacter(account, character);
  }
  if (!changes.MuteChannel.isEmpty()) {
    muted.append(changes.MuteChannel);
  }
  std::cout << "loaded" << std::endl;

  std::string line;
  std::getline(std::cin, line);
  // The window's end: the muted channels when the connection closes, then every setting.
  SaveMutedChannels(registry, changes.MuteCharacter, muted);
  SaveSettings(registry, settings, hooks);
  const bool saved = registry.Flush();
  std::cout << (saved ? "saved" : "not saved") << std::endl;
  return saved ? 0 : 1;
}
