#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QWidget>

#include "engine/VeyraChat.h"
#include "keyring/PasswordKeeper.h"
#include "settings/LoginArray.h"
#include "settings/Prompt.h"
#include "settings/Registry.h"
#include "settings/Settings.h"

namespace tessra {

// The keyring's names for the saved passwords, after their places in the settings layout.
QString LoginPasswordSlot(const QString& account);
inline const QString kAutoLoginPasswordSlot = QStringLiteral("AutoLoginPassword");
inline const QString kSocksPassSlot = QStringLiteral("SocksPass");

// The main window's side of logging in: the saved logins, the user-defined
// dimensions in the engine's list, the login, dimension and character
// dialogs, the bookkeeping at connect time and the start-up login.
class TLoginManager {
public:
  // vault, when given, keeps the saved passwords (logins, start-up login, proxy) out of the
  // settings file; it must outlive the manager.
  TLoginManager(TVeyraChat& chat, TSettings& settings, TPrompt& prompt,
                QWidget* dialogParent = nullptr, TPasswordVault* vault = nullptr);

  TLoginArray Logins;
  // Whether RecordLogin keeps the account's password: the login dialog's
  // checkbox, or true for the start-up login.
  bool RememberPassword = false;

  // Events, each raised only when set.
  std::function<void(TLoginManager& sender)> OnBeginWait;
  std::function<void(TLoginManager& sender)> OnEndWait;
  // The start-up login is about to connect: Connect off, Disconnect on.
  std::function<void(TLoginManager& sender)> OnStartupLogin;
  // Character selection was cancelled; without a handler the engine disconnects.
  std::function<void(TLoginManager& sender)> OnUserDisconnect;

  // Stand-ins for the engine's Connect and Login2 (tests keep off the network
  // with them); unset, the engine's own operations run.
  std::function<void(TVeyraChat& chat)> ConnectEngine;
  std::function<void(TVeyraChat& chat, const TBytes& charName)> Login2Engine;

  // The first step of loading and saving the settings: logins, then dimensions.
  // Loading starts reading the login passwords the keyring holds.
  void LoadAccounts(TRegistry& registry);
  void SaveAccounts(TRegistry& registry);

  // Once the settings are loaded: reads the start-up and proxy passwords the keyring holds
  // and moves every password the file still holds into the keyring.
  void KeepSavedPasswords();
  // After a saved password changed (a login recorded, the options applied): the keyring
  // follows.
  void KeepPasswords();
  // Before the main values are written: which of them the keyring holds.
  void MarkKeptPasswords(TSettings& settings) const;
  TPasswordKeeper& Passwords() { return Keeper; }

  // True when the user pressed OK and the connection was started.
  bool ShowLoginDialog();
  // True when a character was chosen (it becomes currentChar) and its login started.
  bool SelectCharacter(QString& currentChar);
  // True when the user committed changes to the dimension list.
  bool ManageDimensions();
  std::unique_ptr<TDimensionInfo> NewDimension();

  // The engine accepted the account: remember user, dimension and password.
  void RecordLogin();
  void SetLastCharacter(const QString& account, const QString& charName) {
    Logins.SetLastCharacter(account, charName);
  }
  QString GetLastCharacter(const QString& account) const {
    return Logins.GetLastCharacter(account);
  }

  // OnStartup = 2: connect with the start-up login, or fall back to the login
  // dialog (switching OnStartup to 1) when it is incomplete or its dimension is
  // gone. True when a connection was started. While the keyring is still being
  // read it runs once the passwords are there, and returns false now.
  bool RunStartupLogin();

private:
  void Connect();

  TVeyraChat& Chat;
  TSettings& Settings;
  TPrompt& Prompt;
  QWidget* DialogParent;
  TPasswordKeeper Keeper;
};

} // namespace tessra
