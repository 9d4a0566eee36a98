/*
 * Links the saved logins, the engine's dimension list and a password keeper for the main window.
 * Loading fills the login array and starts keyring reads for marked accounts; their late answers
 * fill only passwords that are still empty. Saving asks the keeper which passwords it holds, so
 * the file keeps only the others. The dialog and start-up paths both set the engine's dimension,
 * user name and password and then go through Connect. RecordLogin stores the user, the dimension
 * and optionally the password, then pushes every password to the keeper.
 */
#include "settings/LoginManager.h"

#include <QTimer>

#include "engine/BytesText.h"
#include "settings/CharSelForm.h"
#include "settings/LoginForm.h"
#include "settings/LoginStore.h"
#include "settings/ServerForm.h"
#include "settings/ServersForm.h"

namespace tessra {

QString LoginPasswordSlot(const QString& account) {
  // Joined with a backslash like the account's registry subkey; for example, account "Bob" gives
  // "Logins\Bob".
  return QStringLiteral("Logins\\") + account;
}

TLoginManager::TLoginManager(TVeyraChat& chat, TSettings& settings, TPrompt& prompt,
                             QWidget* dialogParent, TPasswordVault* vault)
    : Chat(chat), Settings(settings), Prompt(prompt), DialogParent(dialogParent), Keeper(vault) {}

void TLoginManager::LoadAccounts(TRegistry& registry) {
  // The callback runs only for accounts whose key carries the keyring marker.
  LoadLogins(registry, Logins, [this](const QString& account) {
    Keeper.ReadMarked(LoginPasswordSlot(account), [this, account](const QByteArray& password) {
      // What the user typed meanwhile wins over what arrives late.
      if (Logins.GetLoginPassword(account).empty()) {
        Logins.SetLoginPassword(account, password.toStdString());
      }
    });
  });
  // Loading replaces the user dimensions; the engine's choice must not be left
  // pointing at one of the old entries.
  const bool replaced = Chat.Dimension != nullptr && !Chat.Dimension->BuiltIn &&
                        Chat.DimensionList().IndexOf(Chat.Dimension) >= 0;
  // Only a user dimension still in the list is remembered by name. A built-in one survives
  // loading, so its pointer stays valid.
  const QString chosen = replaced ? Chat.Dimension->Name : QString();
  LoadDimensions(registry, Chat.DimensionList());
  if (replaced) {
    // A chosen dimension missing from the loaded settings leaves the engine with no dimension.
    const int index = Chat.DimensionList().IndexOfName(chosen);
    Chat.Dimension = index >= 0 ? Chat.DimensionList().Get(index) : nullptr;
  }
}

void TLoginManager::SaveAccounts(TRegistry& registry) {
  SaveLogins(registry, Logins, [this](const QString& account, const TBytes& password) {
    // The keeper's answer decides whether the file gets the scrambled password or only the marker.
    return Keeper.InVault(LoginPasswordSlot(account), QByteArray::fromStdString(password));
  });
  SaveDimensions(registry, Chat.DimensionList());
}

void TLoginManager::KeepSavedPasswords() {
  // The read starts only when the settings say the keyring holds this password, and it never
  // replaces a value already present.
  if (Settings.AutoLoginPasswordInKeyring) {
    Keeper.ReadMarked(kAutoLoginPasswordSlot, [this](const QByteArray& password) {
      if (Settings.AutoLoginPassword.isEmpty()) {
        Settings.AutoLoginPassword = QString::fromUtf8(password);
      }
    });
  }
  if (Settings.SocksPassInKeyring) {
    Keeper.ReadMarked(kSocksPassSlot, [this](const QByteArray& password) {
      const TProxySettings proxy = Chat.GetProxy();
      if (proxy.Pass.isEmpty()) {
        // Every other proxy field is passed back unchanged, so only the password is filled.
        Chat.SetProxy(proxy.Enabled, proxy.Version5, proxy.Host, proxy.Port, proxy.User,
                      QString::fromUtf8(password));
      }
    });
  }
  // Hands every password now held in memory to the keeper.
  KeepPasswords();
  // With nothing to read or move, the login dialog still has to say where a password would go.
  if (Keeper.Idle()) {
    Keeper.Probe();
  }
}

void TLoginManager::KeepPasswords() {
  for (int i = 0; i < Logins.Count(); ++i) {
    const TLoginInfo& login = Logins.Get(i);
    Keeper.Keep(LoginPasswordSlot(login.Account), QByteArray::fromStdString(login.Password));
  }
  // The start-up and proxy passwords go along with the logins, so one call covers all three kinds.
  Keeper.Keep(kAutoLoginPasswordSlot, Settings.AutoLoginPassword.toUtf8());
  Keeper.Keep(kSocksPassSlot, Chat.GetProxy().Pass.toUtf8());
}

void TLoginManager::MarkKeptPasswords(TSettings& settings) const {
  // Each marker is true only when the keeper reports that it holds that exact value.
  settings.AutoLoginPasswordInKeyring =
      Keeper.InVault(kAutoLoginPasswordSlot, settings.AutoLoginPassword.toUtf8());
  settings.SocksPassInKeyring = Keeper.InVault(kSocksPassSlot, settings.SocksPass.toUtf8());
}

void TLoginManager::Connect() {
  if (ConnectEngine) {
    ConnectEngine(Chat);
  } else {
    Chat.Connect();
  }
}

bool TLoginManager::ShowLoginDialog() {
  // The keeper is passed so the dialog can show and follow the keyring's state.
  TLoginForm form(DialogParent, Logins, Chat.DimensionList(), Chat.Dimension, Settings.LastUser,
                  Settings.LastDimension, Prompt, &Keeper);
  // A cancelled dialog leaves the engine untouched.
  if (Prompt.ExecDialog(form) != QDialog::Accepted) {
    return false;
  }
  if (OnBeginWait) {
    OnBeginWait(*this);
  }
  // OnEndWait is raised here only when something throws, after which the exception goes on to the
  // caller; on success it is not raised here.
  try {
    Chat.Dimension = form.SelectedDimension();
    Chat.UserName = Utf8Bytes(form.UserName());
    Chat.Password = Utf8Bytes(form.Password());
    // Kept until RecordLogin, which uses it once the engine accepts the account.
    RememberPassword = form.RememberPassword();
    Connect();
  } catch (...) {
    if (OnEndWait) {
      OnEndWait(*this);
    }
    throw;
  }
  return true;
}

bool TLoginManager::SelectCharacter(QString& currentChar) {
  QStringList characters;
  const TCharList& list = Chat.CharList();
  for (int i = 0; i < list.Count(); ++i) {
    characters.append(Utf8Text(list.GetChar(i).Name));
  }
  // The engine's character names are listed, with the one last used on this account preselected.
  TCharSelForm form(DialogParent, characters, GetLastCharacter(Utf8Text(Chat.UserName)), Prompt);
  if (Prompt.ExecDialog(form) != QDialog::Accepted) {
    // Cancelling drops the connection, through the handler when one is set and directly otherwise.
    if (OnUserDisconnect) {
      OnUserDisconnect(*this);
    } else {
      Chat.Disconnect();
    }
    return false;
  }
  currentChar = form.CharacterName();
  if (Login2Engine) {
    Login2Engine(Chat, Utf8Bytes(currentChar));
  } else {
    Chat.Login2(Utf8Bytes(currentChar));
  }
  return true;
}

bool TLoginManager::ManageDimensions() {
  return TServersForm::ManageDimensions(DialogParent, Chat.DimensionList(), Chat.Dimension, Prompt);
}

std::unique_ptr<TDimensionInfo> TLoginManager::NewDimension() {
  QStringList names;
  const TDimensionList& list = Chat.DimensionList();
  for (int i = 0; i < list.Count(); ++i) {
    names.append(list.Get(i)->Name);
  }
  return TServerForm::NewDimension(DialogParent, Prompt, names);
}

void TLoginManager::RecordLogin() {
  Settings.LastUser = Utf8Text(Chat.UserName);
  // Without a dimension, the previous LastDimension stays.
  if (Chat.Dimension != nullptr) {
    Settings.LastDimension = Chat.Dimension->Name;
  }
  // Not remembering stores an empty password, which also erases one saved earlier; the account
  // itself is still added.
  Logins.SetLoginPassword(Settings.LastUser, RememberPassword ? Chat.Password : TBytes());
  KeepPasswords();
}

bool TLoginManager::RunStartupLogin() {
  // Each pass either proceeds or waits for the keeper's next report and tries again, until no read
  // is pending.
  if (Keeper.PendingReads() > 0) {
    // The start-up password may be on its way from the keyring; the window does not wait.
    // Out of the keyring's report, as the login may open a modal dialog.
    Keeper.WhenRead(&Keeper,
                    [this] { QTimer::singleShot(0, &Keeper, [this] { RunStartupLogin(); }); });
    return false;
  }
  // Any empty part of the start-up login sends the user to the dialog, and OnStartup drops to 1.
  if (Settings.AutoLoginDimension.isEmpty() || Settings.AutoLoginUser.isEmpty() ||
      Settings.AutoLoginPassword.isEmpty()) {
    Settings.OnStartup = 1;
    return ShowLoginDialog();
  }
  TDimensionList& dimensions = Chat.DimensionList();
  const int index = dimensions.IndexOfName(Settings.AutoLoginDimension);
  if (index < 0) {
    Settings.OnStartup = 1;
    Prompt.Error(DialogParent, QStringLiteral("Could not auto login to the '") +
                                   Settings.AutoLoginDimension +
                                   QStringLiteral("' Dimension.  The \r\nspecified Dimension "
                                                  "configuration no longer exists in Tessra."));
    return ShowLoginDialog();
  }
  // The start-up password comes from the settings, so RecordLogin keeps it.
  RememberPassword = true;
  Chat.Dimension = dimensions.Get(index);
  Chat.UserName = Utf8Bytes(Settings.AutoLoginUser);
  Chat.Password = Utf8Bytes(Settings.AutoLoginPassword);
  // Raised before Connect, while nothing is connecting yet.
  if (OnStartupLogin) {
    OnStartupLogin(*this);
  }
  Connect();
  return true;
}

} // namespace tessra
