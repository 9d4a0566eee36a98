/*
 * Tests how passwords move between the settings file and the system keyring, run against the
 * private keyring that the global environment starts. ReadFrom, WriteTo and RemoveFrom turn the
 * vault's callback requests into blocking calls by spinning the event loop until the answer
 * arrives. TStart builds one start of the program (chat engine, settings, login manager) that
 * loads from and saves to a settings file, and TStoredPasswords reads back what that file holds.
 * Fixture tests skip unless the keyring is up. The fallback tests rerun themselves in a child
 * process started with TESSRA_KEYRING_TEST=no-keyring, so that only the child sees no keyring.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "common/WaitUntil.h"
#include "keyring/KeychainVault.h"
#include "keyring/KeyringEnvironment.h"
#include "settings/FileRegistry.h"
#include "settings/LoginForm.h"
#include "settings/LoginManager.h"
#include "settings/LoginStore.h"
#include "settings/PasswordScramble.h"
#include "settings/ScriptedPrompt.h"
#include "settings/SettingsStore.h"

namespace tessra {
namespace {

using test::TKeyringEnvironment;
using test::WaitUntil;

// The exact texts of the login form's password place label, one for each place a password can be
// kept; the tests compare against them literally.
const QString kKeyringPlace = QStringLiteral("Password kept in the system keyring");
const QString kFilePlace = QStringLiteral("Password kept in the settings file (no keyring found)");

// Each test files its entries under a service of its own, so tests sharing one keyring do not
// see each other's passwords.
QString ServiceOfThisTest() {
  // Built from the running test, e.g. suite KeyringTest and test VaultSavesReadsBackAndRemoves
  // give "TessraTest.KeyringTest.VaultSavesReadsBackAndRemoves".
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return QStringLiteral("TessraTest.") + QString::fromUtf8(info->test_suite_name()) +
         QLatin1Char('.') + QString::fromUtf8(info->name());
}

// The vault's answer to one request, waited for on the event loop.
struct TAnswer {
  // Only the callback sets this to true, and WaitUntil polls it. If no answer comes, Result keeps
  // kUnavailable and Secret stays empty.
  bool Arrived = false;
  TVaultResult Result = TVaultResult::kUnavailable;
  QByteArray Secret;
};

// The callback captures answer by reference, so the wait has to finish before the function
// returns. A timed-out wait records a failed expectation and returns an answer with Arrived false.
TAnswer ReadFrom(TPasswordVault& vault, const QString& key) {
  TAnswer answer;
  QObject context;
  vault.Read(key, &context, [&](TVaultResult result, const QByteArray& secret) {
    answer = {true, result, secret};
  });
  EXPECT_TRUE(WaitUntil([&] { return answer.Arrived; }));
  return answer;
}

// Works like ReadFrom, but only the result is handed back, since a write returns no secret.
TVaultResult WriteTo(TPasswordVault& vault, const QString& key, const QByteArray& secret) {
  TAnswer answer;
  QObject context;
  vault.Write(key, secret, &context, [&](TVaultResult result) { answer = {true, result, {}}; });
  EXPECT_TRUE(WaitUntil([&] { return answer.Arrived; }));
  return answer.Result;
}

// Works like WriteTo. The first test shows that removing an entry that is not there also answers
// kOk.
TVaultResult RemoveFrom(TPasswordVault& vault, const QString& key) {
  TAnswer answer;
  QObject context;
  vault.Remove(key, &context, [&](TVaultResult result) { answer = {true, result, {}}; });
  EXPECT_TRUE(WaitUntil([&] { return answer.Arrived; }));
  return answer.Result;
}

// One start of the program as far as passwords go: the engine, the settings and the login
// manager, loading from and saving to the settings file at path.
struct TStart {
  // Manager is declared after Chat, Settings and Prompt, so all three are built before it receives
  // them. ConnectEngine is replaced so that a login only records "Connect user/password" in Calls
  // and never connects anything.
  TStart(const QString& path, TPasswordVault* vault)
      : Path(path), Manager(Chat, Settings, Prompt, nullptr, vault) {
    MarkBuiltInDimensions(Chat.DimensionList());
    Manager.ConnectEngine = [this](TVeyraChat& chat) {
      Calls << QStringLiteral("Connect ") + QString::fromStdString(chat.UserName) + "/" +
                   QString::fromStdString(chat.Password);
    };
  }

  // Routes the settings code's account and proxy steps to this start's manager and engine.
  // GetProxy copies back only the proxy password.
  TSettingsHooks Hooks() {
    TSettingsHooks hooks;
    hooks.LoadAccounts = [this](TRegistry& registry) { Manager.LoadAccounts(registry); };
    hooks.SaveAccounts = [this](TRegistry& registry) { Manager.SaveAccounts(registry); };
    hooks.SetProxy = [this](const TSettings& s) {
      Chat.SetProxy(s.SocksProxy, s.SocksVer5, s.SocksHost, s.SocksPort, s.SocksUser, s.SocksPass);
    };
    hooks.GetProxy = [this](TSettings& s) { s.SocksPass = Chat.GetProxy().Pass; };
    hooks.MarkKeptPasswords = [this](TSettings& s) { Manager.MarkKeptPasswords(s); };
    return hooks;
  }
  // KeepSavedPasswords runs after the settings are applied. After Settle, the passwords read from
  // an old file are in the vault, as the second test shows.
  void Load() {
    TFileRegistry registry(Path);
    registry.Load();
    LoadSettings(registry, Settings, Hooks());
    Manager.KeepSavedPasswords();
  }
  // Loads the file first, so saving starts from what the file already holds.
  void Save() {
    TFileRegistry registry(Path);
    registry.Load();
    SaveSettings(registry, Settings, Hooks());
  }
  // False if the keeper still has requests outstanding when WaitUntil gives up.
  bool Settle() {
    return WaitUntil([this] { return Manager.Passwords().Idle(); });
  }

  QString Path;
  TVeyraChat Chat;
  TSettings Settings;
  TScriptedPrompt Prompt;
  TLoginManager Manager;
  QStringList Calls;
};

// What the settings file holds, read the way the program reads it.
struct TStoredPasswords {
  // When Bob's login key is absent, Login stays empty and LoginMarked stays false. The proxy
  // password is read as a plain string, the same way WriteOldSettingsFile writes it.
  explicit TStoredPasswords(const QString& path) {
    TFileRegistry registry(path);
    registry.Load();
    if (auto login = registry.OpenKey(kLoginsKey + QStringLiteral("\\Bob"), false)) {
      Login = UnscramblePassword(login->ReadBytes(QStringLiteral("Password"), {}));
      LoginMarked = login->ReadBool(QStringLiteral("PasswordInKeyring"), false);
    }
    auto main = registry.OpenKey(kSettingsKey, false);
    AutoLogin = UnscramblePassword(main->ReadBytes(QStringLiteral("AutoLoginPassword"), {}));
    AutoLoginMarked = main->ReadBool(QStringLiteral("AutoLoginPasswordInKeyring"), false);
    Socks = main->ReadString(QStringLiteral("SocksPass"), {});
    SocksMarked = main->ReadBool(QStringLiteral("SocksPassInKeyring"), false);
  }
  TBytes Login;
  bool LoginMarked = false;
  TBytes AutoLogin;
  bool AutoLoginMarked = false;
  QString Socks;
  bool SocksMarked = false;
};

// A settings file as the program wrote it before it used the keyring: every password in it,
// scrambled where the layout scrambles it.
void WriteOldSettingsFile(const QString& path) {
  // The login and auto-login passwords are written scrambled and the proxy password in plain text.
  // None of them carries an InKeyring marker.
  TFileRegistry registry(path);
  registry.Load();
  {
    auto login = registry.OpenKey(kLoginsKey + QStringLiteral("\\Bob"), true);
    login->WriteBytes(QStringLiteral("Password"), ScramblePassword("bob-pw"));
    login->WriteString(QStringLiteral("LastChar"), QStringLiteral("Zorn"));
  }
  auto main = registry.OpenKey(kSettingsKey, true);
  main->WriteString(QStringLiteral("LastUser"), QStringLiteral("Bob"));
  main->WriteString(QStringLiteral("AutoLoginDimension"), QStringLiteral("Test Dimension"));
  main->WriteString(QStringLiteral("AutoLoginUser"), QStringLiteral("Bob"));
  main->WriteBytes(QStringLiteral("AutoLoginPassword"), ScramblePassword("auto-pw"));
  main->WriteString(QStringLiteral("SocksPass"), QStringLiteral("proxy-pw"));
}

// Each test gets its own temporary settings folder, and a vault whose service name comes from that
// test.
class KeyringTest : public ::testing::Test {
protected:
  void SetUp() override { TESSRA_REQUIRE_KEYRING(); }

  QString Path() const { return Dir.filePath(QStringLiteral("settings.json")); }

  QTemporaryDir Dir;
  TKeychainVault Vault{ServiceOfThisTest()};
};

// The first read shows the service starts out empty. The second remove checks that removing an
// entry that is already gone still answers kOk.
TEST_F(KeyringTest, VaultSavesReadsBackAndRemoves) {
  const QByteArray secret = QStringLiteral("pässwörd 1").toUtf8();
  EXPECT_EQ(ReadFrom(Vault, "Logins\\Bob").Result, TVaultResult::kNotFound);
  EXPECT_EQ(WriteTo(Vault, "Logins\\Bob", secret), TVaultResult::kOk);
  const TAnswer read = ReadFrom(Vault, "Logins\\Bob");
  EXPECT_EQ(read.Result, TVaultResult::kOk);
  EXPECT_EQ(read.Secret, secret);
  // Another key, and another program's entry under the same key, stay apart.
  EXPECT_EQ(ReadFrom(Vault, "Logins\\Ann").Result, TVaultResult::kNotFound);
  TKeychainVault other(ServiceOfThisTest() + QStringLiteral(".other"));
  EXPECT_EQ(ReadFrom(other, "Logins\\Bob").Result, TVaultResult::kNotFound);

  EXPECT_EQ(RemoveFrom(Vault, "Logins\\Bob"), TVaultResult::kOk);
  EXPECT_EQ(ReadFrom(Vault, "Logins\\Bob").Result, TVaultResult::kNotFound);
  EXPECT_EQ(RemoveFrom(Vault, "Logins\\Bob"), TVaultResult::kOk);
}

// First start: the file's passwords are known at once, then moved to the keyring. Saving blanks
// them in the file and sets the three markers. Second start: Bob's password stays empty while its
// read is pending and arrives after Settle. Saving once more keeps the markers.
TEST_F(KeyringTest, OldScrambledPasswordsMoveIntoTheKeyringAndComeBackAtTheNextStart) {
  WriteOldSettingsFile(Path());
  {
    TStart first(Path(), &Vault);
    first.Load();
    // Known from the file at once: nothing waits for the keyring.
    EXPECT_EQ(first.Manager.Logins.GetLoginPassword("bob"), "bob-pw");
    ASSERT_TRUE(first.Settle());
    EXPECT_EQ(first.Manager.Passwords().Reach(), TPasswordKeeper::TReach::kReachable);
    first.Save();
  }
  EXPECT_EQ(ReadFrom(Vault, LoginPasswordSlot("Bob")).Secret, "bob-pw");
  EXPECT_EQ(ReadFrom(Vault, kAutoLoginPasswordSlot).Secret, "auto-pw");
  EXPECT_EQ(ReadFrom(Vault, kSocksPassSlot).Secret, "proxy-pw");
  TStoredPasswords stored(Path());
  EXPECT_TRUE(stored.Login.empty());
  EXPECT_TRUE(stored.LoginMarked);
  EXPECT_TRUE(stored.AutoLogin.empty());
  EXPECT_TRUE(stored.AutoLoginMarked);
  EXPECT_TRUE(stored.Socks.isEmpty());
  EXPECT_TRUE(stored.SocksMarked);
  QFile file(Path());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Checks the raw bytes, so the plain proxy password cannot remain anywhere in the file, not just
  // under SocksPass.
  EXPECT_FALSE(file.readAll().contains("proxy-pw"));

  TStart second(Path(), &Vault);
  second.Load();
  EXPECT_TRUE(second.Manager.Logins.GetLoginPassword("bob").empty());
  EXPECT_TRUE(second.Manager.Passwords().Reading(LoginPasswordSlot("Bob")));
  ASSERT_TRUE(second.Settle());
  EXPECT_EQ(second.Manager.Logins.GetLoginPassword("bob"), "bob-pw");
  EXPECT_EQ(second.Manager.GetLastCharacter("bob"), QStringLiteral("Zorn"));
  EXPECT_EQ(second.Settings.AutoLoginPassword, QStringLiteral("auto-pw"));
  EXPECT_EQ(second.Chat.GetProxy().Pass, QStringLiteral("proxy-pw"));
  second.Save();
  const TStoredPasswords again(Path());
  EXPECT_TRUE(again.LoginMarked && again.AutoLoginMarked && again.SocksMarked);
  EXPECT_TRUE(again.Login.empty());
}

// RecordLogin with RememberPassword writes Bob's password to the keyring, and a later RecordLogin
// overwrites it. With RememberPassword off, the entry and its marker go, but the login itself
// stays (Count is 1).
TEST_F(KeyringTest, ARememberedLoginGoesToTheKeyringAndForgettingItRemovesIt) {
  TStart start(Path(), &Vault);
  start.Load();
  start.Chat.UserName = "Bob";
  start.Chat.Password = "typed-pw";
  start.Manager.RememberPassword = true;
  start.Manager.RecordLogin();
  ASSERT_TRUE(start.Settle());
  EXPECT_EQ(ReadFrom(Vault, LoginPasswordSlot("Bob")).Secret, "typed-pw");
  start.Save();
  EXPECT_TRUE(TStoredPasswords(Path()).LoginMarked);

  // A new password replaces the kept one.
  start.Chat.Password = "new-pw";
  start.Manager.RecordLogin();
  ASSERT_TRUE(start.Settle());
  EXPECT_EQ(ReadFrom(Vault, LoginPasswordSlot("Bob")).Secret, "new-pw");

  start.Manager.RememberPassword = false;
  start.Manager.RecordLogin();
  ASSERT_TRUE(start.Settle());
  EXPECT_EQ(ReadFrom(Vault, LoginPasswordSlot("Bob")).Result, TVaultResult::kNotFound);
  start.Save();
  const TStoredPasswords stored(Path());
  EXPECT_FALSE(stored.LoginMarked);
  EXPECT_TRUE(stored.Login.empty());
  EXPECT_EQ(start.Manager.Logins.Count(), 1);
}

// A settings file that says the keyring holds Bob's password, and the keyring holding it.
void WriteKeyringSettingsFile(const QString& path, TPasswordVault& vault) {
  {
    // The file marks both passwords as kept in the keyring and leaves Bob's password field empty.
    // OnStartup 2 is the value for which the startup-login test below connects as AutoLoginUser
    // without a dialog.
    TFileRegistry registry(path);
    registry.Load();
    auto login = registry.OpenKey(kLoginsKey + QStringLiteral("\\Bob"), true);
    login->WriteBytes(QStringLiteral("Password"), {});
    login->WriteBool(QStringLiteral("PasswordInKeyring"), true);
    auto main = registry.OpenKey(kSettingsKey, true);
    main->WriteString(QStringLiteral("LastUser"), QStringLiteral("Bob"));
    main->WriteString(QStringLiteral("LastDimension"), QStringLiteral("Test Dimension"));
    main->WriteString(QStringLiteral("AutoLoginDimension"), QStringLiteral("Test Dimension"));
    main->WriteString(QStringLiteral("AutoLoginUser"), QStringLiteral("Bob"));
    main->WriteBool(QStringLiteral("AutoLoginPasswordInKeyring"), true);
    main->WriteInteger(QStringLiteral("OnStartup"), 2);
  }
  ASSERT_EQ(WriteTo(vault, LoginPasswordSlot("Bob"), "kept-pw"), TVaultResult::kOk);
  ASSERT_EQ(WriteTo(vault, kAutoLoginPasswordSlot, "auto-pw"), TVaultResult::kOk);
}

// The scripted dialog handler runs inside ShowLoginDialog. Its first checks run while the keyring
// read is still pending, then WaitUntil spins the event loop until the read fills the password
// box.
TEST_F(KeyringTest, TheLoginDialogFillsInThePasswordWhenTheKeyringAnswers) {
  WriteKeyringSettingsFile(Path(), Vault);
  TStart start(Path(), &Vault);
  start.Load();
  start.Prompt.Dialogs.push_back([&](QDialog& dialog) {
    auto& form = dynamic_cast<TLoginForm&>(dialog);
    // Open and usable before the keyring has answered.
    EXPECT_EQ(form.UserNameBox()->currentText(), QStringLiteral("Bob"));
    EXPECT_TRUE(form.PasswordEdit()->text().isEmpty());
    EXPECT_TRUE(form.PasswordEdit()->isEnabled());
    EXPECT_EQ(form.PasswordPlaceLabel()->text(),
              QStringLiteral("Reading the password from the system keyring..."));
    EXPECT_TRUE(WaitUntil([&] { return !form.PasswordEdit()->text().isEmpty(); }));
    EXPECT_EQ(form.PasswordEdit()->text(), QStringLiteral("kept-pw"));
    EXPECT_TRUE(form.RememberBox()->isChecked());
    EXPECT_EQ(form.PasswordPlaceLabel()->text(), kKeyringPlace);
    form.accept();
  });
  ASSERT_TRUE(start.Manager.ShowLoginDialog());
  EXPECT_EQ(start.Calls, QStringList{"Connect Bob/kept-pw"});
}

// Text typed while the read is pending is not overwritten when the keyring answers later; the
// connect uses the typed value.
TEST_F(KeyringTest, APasswordTypedBeforeTheKeyringAnswersIsKept) {
  WriteKeyringSettingsFile(Path(), Vault);
  TStart start(Path(), &Vault);
  start.Load();
  start.Prompt.Dialogs.push_back([&](QDialog& dialog) {
    auto& form = dynamic_cast<TLoginForm&>(dialog);
    form.PasswordEdit()->setFocus();
    QTest::keyClicks(form.PasswordEdit(), QStringLiteral("typed"));
    EXPECT_TRUE(start.Settle());
    EXPECT_EQ(form.PasswordEdit()->text(), QStringLiteral("typed"));
    form.accept();
  });
  ASSERT_TRUE(start.Manager.ShowLoginDialog());
  EXPECT_EQ(start.Calls, QStringList{"Connect Bob/typed"});
}

// RunStartupLogin returns false and connects nothing right away. The connect happens once the
// auto-login password arrives, with no dialog shown and OnStartup left unchanged.
TEST_F(KeyringTest, TheStartupLoginWaitsForItsPasswordFromTheKeyring) {
  WriteKeyringSettingsFile(Path(), Vault);
  TStart start(Path(), &Vault);
  start.Load();
  ASSERT_EQ(start.Settings.OnStartup, 2);
  EXPECT_FALSE(start.Manager.RunStartupLogin());
  EXPECT_TRUE(start.Calls.isEmpty());
  EXPECT_TRUE(WaitUntil([&] { return !start.Calls.isEmpty(); }));
  EXPECT_EQ(start.Calls, QStringList{"Connect Bob/auto-pw"});
  EXPECT_EQ(start.Prompt.DialogsRun, 0);
  EXPECT_EQ(start.Settings.OnStartup, 2);
}

// Runs this very test again in a process of its own that sees no keyring: the keyring library
// settles on its bus once per process, so the test process cannot lose its keyring halfway.
void RunWithoutKeyring() {
  // Runs the same test binary, filtered to this one test. In the child, the environment points the
  // bus at a socket nobody listens on. The output check needs "[  PASSED  ] 1 test", so a child
  // that skipped or filtered out the test fails the parent.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("TESSRA_KEYRING_TEST"), QStringLiteral("no-keyring"));
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=") + QString::fromUtf8(info->test_suite_name()) +
               QLatin1Char('.') + QString::fromUtf8(info->name())});
  ASSERT_TRUE(child.waitForFinished(120000));
  const QString output = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// In the parent (keyring or unavailable mode), the test only delegates to a child. The body below
// runs only in the child.
TEST(KeyringFallbackTest, WithoutAKeyringThePasswordsStayInTheSettingsFile) {
  if (TKeyringEnvironment::Mode() != TKeyringEnvironment::TMode::kNoKeyring) {
    RunWithoutKeyring();
    return;
  }
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("settings.json"));
  WriteOldSettingsFile(path);
  TKeychainVault vault(QStringLiteral("TessraTest"));
  {
    TStart start(path, &vault);
    start.Load();
    ASSERT_TRUE(start.Settle());
    // With no keyring, every read and write fails. The new login for Ann goes scrambled into the
    // file, and the dialog's label shows kFilePlace. After saving, the old passwords are still in
    // the file, unmarked.
    EXPECT_EQ(start.Manager.Passwords().Reach(), TPasswordKeeper::TReach::kUnreachable);
    // A new password has nowhere else to go either.
    start.Chat.UserName = "Ann";
    start.Chat.Password = "ann-pw";
    start.Manager.RememberPassword = true;
    start.Manager.RecordLogin();
    ASSERT_TRUE(start.Settle());
    start.Prompt.Dialogs.push_back([](QDialog& dialog) {
      auto& form = dynamic_cast<TLoginForm&>(dialog);
      EXPECT_EQ(form.PasswordPlaceLabel()->text(), kFilePlace);
      form.reject();
    });
    start.Manager.ShowLoginDialog();
    start.Save();
  }
  const TStoredPasswords stored(path);
  EXPECT_EQ(stored.Login, "bob-pw");
  EXPECT_FALSE(stored.LoginMarked);
  EXPECT_EQ(stored.AutoLogin, "auto-pw");
  EXPECT_FALSE(stored.AutoLoginMarked);
  EXPECT_EQ(stored.Socks, QStringLiteral("proxy-pw"));
  EXPECT_FALSE(stored.SocksMarked);
  TFileRegistry registry(path);
  registry.Load();
  EXPECT_EQ(UnscramblePassword(registry.OpenKey(kLoginsKey + QStringLiteral("\\Ann"), false)
                                   ->ReadBytes(QStringLiteral("Password"), {})),
            "ann-pw");
}

// A file written while a keyring was there, opened where none is: the passwords cannot be
// read, but the markers survive the save, so the next start with the keyring finds them.
TEST(KeyringFallbackTest, WithoutAKeyringTheMarkersOfKeptPasswordsSurvive) {
  // The file holds only markers and no passwords. Without a keyring, Bob's password stays empty,
  // and saving writes all three markers back unchanged.
  if (TKeyringEnvironment::Mode() != TKeyringEnvironment::TMode::kNoKeyring) {
    RunWithoutKeyring();
    return;
  }
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("settings.json"));
  {
    TFileRegistry registry(path);
    registry.Load();
    auto login = registry.OpenKey(kLoginsKey + QStringLiteral("\\Bob"), true);
    login->WriteBool(QStringLiteral("PasswordInKeyring"), true);
    auto main = registry.OpenKey(kSettingsKey, true);
    main->WriteBool(QStringLiteral("AutoLoginPasswordInKeyring"), true);
    main->WriteBool(QStringLiteral("SocksPassInKeyring"), true);
  }
  TKeychainVault vault(QStringLiteral("TessraTest"));
  {
    TStart start(path, &vault);
    start.Load();
    ASSERT_TRUE(start.Settle());
    EXPECT_TRUE(start.Manager.Logins.GetLoginPassword("Bob").empty());
    start.Save();
  }
  const TStoredPasswords stored(path);
  EXPECT_TRUE(stored.LoginMarked);
  EXPECT_TRUE(stored.AutoLoginMarked);
  EXPECT_TRUE(stored.SocksMarked);
}

} // namespace
} // namespace tessra
