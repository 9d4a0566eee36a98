// Two real processes on one settings file, as when a player runs two characters side by side:
// both load it, each changes its own options, logins and muted channels, and they end one after
// the other, in either order.

#include <memory>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "settings/QtPrinters.h"

#include "common/StandInProcess.h"
#include "settings/SettingsOnDisk.h"

#include "settings/FileRegistry.h"
#include "settings/LoginArray.h"
#include "settings/LoginStore.h"
#include "settings/SettingsStore.h"

namespace tessra {
namespace {

// One stand-in window: it loads the file when started and saves it when finished.
class TWriterProcess : public test::TStandInProcess {
public:
  bool Start(const QString& file, const QStringList& changes) {
    return TStandInProcess::Start(QStringLiteral(TESSRA_SETTINGS_WRITER_PATH),
                                  QStringList{file} + changes);
  }
};

class SettingsTwoProcessesTest : public ::testing::Test {
protected:
  QTemporaryDir Dir;
  QString Path() const { return Dir.filePath(QStringLiteral("settings.json")); }

  // What both start from: two saved logins and one option away from its default.
  void Seed() const {
    QFile::remove(Path());
    TFileRegistry registry(Path());
    registry.Load();
    TSettings settings;
    settings.AutoAwayIdle = 15;
    TLoginArray logins;
    for (const QString& account : {QStringLiteral("alice"), QStringLiteral("bob")}) {
      logins.SetLoginPassword(account, "pw");
      logins.SetLastCharacter(account, account + QStringLiteral("char"));
    }
    TSettingsHooks hooks;
    hooks.SaveAccounts = [&logins](TRegistry& store) { SaveLogins(store, logins); };
    SaveSettings(registry, settings, hooks);
  }
};

TEST_F(SettingsTwoProcessesTest, EachKeepsWhatItChangedWhicheverEndsLast) {
  for (const bool firstEndsFirst : {true, false}) {
    SCOPED_TRACE(firstEndsFirst ? "first ends first" : "second ends first");
    Seed();
    TWriterProcess first;
    TWriterProcess second;
    ASSERT_TRUE(
        first.Start(Path(), {QStringLiteral("option"), QStringLiteral("AutoAway=1"),
                             QStringLiteral("option"), QStringLiteral("TimestampFormat=[hh:nn:ss]"),
                             QStringLiteral("login"), QStringLiteral("carol=Carolchar"),
                             QStringLiteral("mute"), QStringLiteral("alicechar=OOC")}))
        << first.Errors();
    ASSERT_TRUE(second.Start(Path(), {QStringLiteral("option"), QStringLiteral("AutoAwayIdle=30"),
                                      QStringLiteral("login"), QStringLiteral("bob=Bobalt"),
                                      QStringLiteral("mute"), QStringLiteral("Bobalt=Trade")}))
        << second.Errors();
    ASSERT_TRUE(test::TStandInProcess::FinishInOrder(first, second, firstEndsFirst));

    TSettings settings;
    TLoginArray logins;
    ASSERT_TRUE(test::LoadSettingsOnDisk(Path(), settings, logins));
    EXPECT_TRUE(settings.AutoAway);
    EXPECT_EQ(settings.TimestampFormat, QStringLiteral("[hh:nn:ss]"));
    EXPECT_EQ(settings.AutoAwayIdle, 30);
    EXPECT_EQ(logins.Accounts(), (QStringList{QStringLiteral("alice"), QStringLiteral("bob"),
                                              QStringLiteral("carol")}));
    EXPECT_EQ(logins.GetLastCharacter(QStringLiteral("alice")), QStringLiteral("alicechar"));
    EXPECT_EQ(logins.GetLastCharacter(QStringLiteral("bob")), QStringLiteral("Bobalt"));
    EXPECT_EQ(logins.GetLastCharacter(QStringLiteral("carol")), QStringLiteral("Carolchar"));
    EXPECT_EQ(logins.GetLoginPassword(QStringLiteral("bob")), "pw");
    TFileRegistry registry(Path());
    registry.Load();
    EXPECT_EQ(LoadMutedChannels(registry, QStringLiteral("alicechar")),
              QStringList{QStringLiteral("OOC")});
    EXPECT_EQ(LoadMutedChannels(registry, QStringLiteral("Bobalt")),
              QStringList{QStringLiteral("Trade")});
  }
}

} // namespace
} // namespace tessra
