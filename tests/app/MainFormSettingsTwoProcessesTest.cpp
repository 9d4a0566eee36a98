// Two real main windows in two processes on one settings file, as when a player runs two
// characters side by side: each changes its chat window options through the options dialog and
// records a login, and they close one after the other, in either order. Neither may lose what
// the other changed.

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/StandInProcess.h"
#include "settings/FileRegistry.h"
#include "settings/LoginArray.h"
#include "settings/LoginStore.h"
#include "settings/SettingsOnDisk.h"
#include "settings/SettingsStore.h"

namespace tessra {
namespace {

class MainFormSettingsTwoProcessesTest : public ::testing::Test {
protected:
  QTemporaryDir Dir;
  QString Path() const { return Dir.filePath(QStringLiteral("settings.json")); }

  // No login dialog at start, and one saved login.
  void Seed() const {
    QFile::remove(Path());
    TFileRegistry registry(Path());
    registry.Load();
    TSettings settings;
    settings.OnStartup = 0;
    TLoginArray logins;
    logins.SetLoginPassword(QStringLiteral("alice"), "pw");
    logins.SetLastCharacter(QStringLiteral("alice"), QStringLiteral("Alicechar"));
    TSettingsHooks hooks;
    hooks.SaveAccounts = [&logins](TRegistry& store) { SaveLogins(store, logins); };
    SaveSettings(registry, settings, hooks);
  }
  bool Start(test::TStandInProcess& window, const QStringList& changes) const {
    return window.Start(QStringLiteral(TESSRA_SETTINGS_WINDOW_PATH), QStringList{Path()} + changes);
  }
};

TEST_F(MainFormSettingsTwoProcessesTest, EachWindowKeepsItsOptionsAndLoginsWhicheverClosesLast) {
  for (const bool firstClosesFirst : {true, false}) {
    SCOPED_TRACE(firstClosesFirst ? "first closes first" : "second closes first");
    Seed();
    test::TStandInProcess first;
    test::TStandInProcess second;
    ASSERT_TRUE(Start(first, {QStringLiteral("timestamps"), QStringLiteral("hh:nn:ss"),
                              QStringLiteral("login"), QStringLiteral("bob=Bobchar")}))
        << first.Errors();
    ASSERT_TRUE(Start(second, {QStringLiteral("links"), QStringLiteral("off"),
                               QStringLiteral("login"), QStringLiteral("alice=Alicealt")}))
        << second.Errors();
    ASSERT_TRUE(test::TStandInProcess::FinishInOrder(first, second, firstClosesFirst));

    TSettings settings;
    TLoginArray logins;
    ASSERT_TRUE(test::LoadSettingsOnDisk(Path(), settings, logins));
    EXPECT_EQ(settings.TimestampFormat.toStdString(), "hh:nn:ss");
    EXPECT_FALSE(settings.LinkNames);
    EXPECT_EQ(settings.OnStartup, 0);
    EXPECT_EQ(logins.Accounts().join(QLatin1Char(',')).toStdString(), "alice,bob");
    EXPECT_EQ(logins.GetLastCharacter(QStringLiteral("alice")).toStdString(), "Alicealt");
    EXPECT_EQ(logins.GetLastCharacter(QStringLiteral("bob")).toStdString(), "Bobchar");
  }
}

} // namespace
} // namespace tessra
