#include <memory>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "settings/QtPrinters.h"

#include "settings/FileRegistry.h"
#include "settings/LoginArray.h"
#include "settings/LoginStore.h"
#include "settings/SettingsStore.h"

namespace tessra {
namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& data) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(data);
}

void AddLogin(TLoginArray& logins, const QString& account, const QString& charName) {
  logins.SetLoginPassword(account, "pw-" + account.toStdString());
  logins.SetLastCharacter(account, charName);
}

TLoginArray Without(const TLoginArray& logins, const QString& account) {
  TLoginArray rest;
  for (int i = 0; i < logins.Count(); ++i) {
    if (logins.Get(i).Account != account) {
      AddLogin(rest, logins.Get(i).Account, logins.Get(i).LastChar);
    }
  }
  return rest;
}

// Two windows on one settings file, as when a player runs two characters side by side: each
// loads the file at its start and saves at its end, long after the other has loaded.
class FileRegistryMergeTest : public ::testing::Test {
protected:
  QTemporaryDir Dir;
  QString Path() const { return Dir.filePath(QStringLiteral("settings.json")); }

  std::unique_ptr<TFileRegistry> Open() const {
    auto registry = std::make_unique<TFileRegistry>(Path());
    registry->OnProblem = [this](TFileRegistry&, const QString& message) {
      const_cast<FileRegistryMergeTest*>(this)->Problems.append(message);
    };
    registry->Load();
    return registry;
  }
  // What a fresh start reads.
  TSettings Reread() const {
    TFileRegistry registry(Path());
    registry.Load();
    TSettings settings;
    LoadSettings(registry, settings);
    return settings;
  }
  static QStringList LoginNames(TRegistry& registry) {
    auto key = registry.OpenKey(kLoginsKey, false);
    return key ? key->SubKeyNames() : QStringList();
  }
  // A file two windows start from: one login, one option away from its default.
  void Seed() const {
    auto registry = Open();
    TSettings settings;
    LoadSettings(*registry, settings);
    settings.AutoAwayIdle = 15;
    TLoginArray logins;
    AddLogin(logins, QStringLiteral("alice"), QStringLiteral("Alicechar"));
    AddLogin(logins, QStringLiteral("bob"), QStringLiteral("Bobchar"));
    TSettingsHooks hooks;
    hooks.SaveAccounts = [&logins](TRegistry& store) { SaveLogins(store, logins); };
    SaveSettings(*registry, settings, hooks);
  }

  QStringList Problems;
};

// The window's own road: everything loaded at the start, everything written at the end, with
// the logins written as the whole list the window holds.
struct TWindow {
  std::unique_ptr<TFileRegistry> Registry;
  TSettings Settings;
  TLoginArray Logins;

  TSettingsHooks Hooks() {
    TSettingsHooks hooks;
    hooks.LoadAccounts = [this](TRegistry& store) { LoadLogins(store, Logins); };
    hooks.SaveAccounts = [this](TRegistry& store) { SaveLogins(store, Logins); };
    return hooks;
  }
  void Start(std::unique_ptr<TFileRegistry> registry) {
    Registry = std::move(registry);
    LoadSettings(*Registry, Settings, Hooks());
  }
  void Close() {
    SaveSettings(*Registry, Settings, Hooks());
    Registry.reset();
  }
};

TEST_F(FileRegistryMergeTest, EachWindowKeepsWhatItChangedWhicheverClosesLast) {
  for (const bool firstClosesFirst : {true, false}) {
    SCOPED_TRACE(firstClosesFirst ? "first closes first" : "second closes first");
    QFile::remove(Path());
    Seed();
    TWindow first;
    TWindow second;
    first.Start(Open());
    second.Start(Open());
    // Options, a new login and a muted channel in one; other options and a changed login in
    // the other.
    first.Settings.AutoAway = true;
    first.Settings.TimestampFormat = QStringLiteral("[hh:nn:ss]");
    AddLogin(first.Logins, QStringLiteral("carol"), QStringLiteral("Carolchar"));
    SaveMutedChannels(*first.Registry, QStringLiteral("Alicechar"), {QStringLiteral("OOC")});
    second.Settings.AutoAwayIdle = 30;
    second.Settings.OutputMemoFont.Size = 12;
    second.Logins.SetLastCharacter(QStringLiteral("bob"), QStringLiteral("Bobalt"));
    SaveMutedChannels(*second.Registry, QStringLiteral("Bobalt"), {QStringLiteral("Trade")});
    if (firstClosesFirst) {
      first.Close();
      second.Close();
    } else {
      second.Close();
      first.Close();
    }
    const TSettings s = Reread();
    EXPECT_TRUE(s.AutoAway);
    EXPECT_EQ(s.TimestampFormat, QStringLiteral("[hh:nn:ss]"));
    EXPECT_EQ(s.AutoAwayIdle, 30);
    EXPECT_EQ(s.OutputMemoFont.Size, 12);
    TFileRegistry registry(Path());
    registry.Load();
    TLoginArray logins;
    LoadLogins(registry, logins);
    EXPECT_EQ(logins.GetLastCharacter(QStringLiteral("alice")), QStringLiteral("Alicechar"));
    EXPECT_EQ(logins.GetLastCharacter(QStringLiteral("bob")), QStringLiteral("Bobalt"));
    EXPECT_EQ(logins.GetLastCharacter(QStringLiteral("carol")), QStringLiteral("Carolchar"));
    EXPECT_EQ(LoadMutedChannels(registry, QStringLiteral("Alicechar")),
              QStringList{QStringLiteral("OOC")});
    EXPECT_EQ(LoadMutedChannels(registry, QStringLiteral("Bobalt")),
              QStringList{QStringLiteral("Trade")});
  }
  EXPECT_TRUE(Problems.isEmpty()) << Problems.join(QLatin1Char('\n')).toStdString();
}

// On a first start there is no file: every value a window writes back is a default it was
// given, and a default must not undo what the other window chose.
TEST_F(FileRegistryMergeTest, DefaultsWrittenBackDoNotUndoTheOtherWindowsChoice) {
  for (const bool changerClosesFirst : {true, false}) {
    SCOPED_TRACE(changerClosesFirst ? "changer closes first" : "changer closes last");
    QFile::remove(Path());
    TWindow changer;
    TWindow idle;
    changer.Start(Open());
    idle.Start(Open());
    changer.Settings.OnStartup = 0;
    changer.Settings.LinkNames = false;
    if (changerClosesFirst) {
      changer.Close();
      idle.Close();
    } else {
      idle.Close();
      changer.Close();
    }
    const TSettings s = Reread();
    EXPECT_EQ(s.OnStartup, 0);
    EXPECT_FALSE(s.LinkNames);
  }
}

TEST_F(FileRegistryMergeTest, OneValueChangedByBothIsTheLastSaversAndOthersStay) {
  for (const bool aLast : {true, false}) {
    SCOPED_TRACE(aLast ? "a saves last" : "b saves last");
    QFile::remove(Path());
    Seed();
    auto a = Open();
    auto b = Open();
    // Each key held open until its store is to save: closing the last key saves.
    auto aKey = a->OpenKey(kSettingsKey, true);
    auto bKey = b->OpenKey(kSettingsKey, true);
    aKey->WriteInteger(QStringLiteral("AutoAwayIdle"), 20);
    bKey->WriteInteger(QStringLiteral("AutoAwayIdle"), 40);
    if (aLast) {
      bKey.reset();
      aKey.reset();
    } else {
      aKey.reset();
      bKey.reset();
    }
    EXPECT_EQ(Reread().AutoAwayIdle, aLast ? 20 : 40);
    auto check = Open();
    EXPECT_EQ(LoginNames(*check), (QStringList{QStringLiteral("alice"), QStringLiteral("bob")}));
  }
}

TEST_F(FileRegistryMergeTest, WhatOneWindowDeletedStaysDeleted) {
  for (const bool deleterClosesFirst : {true, false}) {
    SCOPED_TRACE(deleterClosesFirst ? "deleter closes first" : "deleter closes last");
    QFile::remove(Path());
    Seed();
    {
      auto registry = Open();
      registry->OpenKey(kSettingsKey, true)->WriteString(QStringLiteral("Extra"), "x");
    }
    TWindow deleter;
    TWindow keeper;
    deleter.Start(Open());
    keeper.Start(Open());
    // The deleter forgets a login and a value; the keeper writes its whole (unchanged) list.
    deleter.Logins = Without(deleter.Logins, QStringLiteral("bob"));
    deleter.Registry->OpenKey(kSettingsKey, true)->DeleteValue(QStringLiteral("Extra"));
    if (deleterClosesFirst) {
      deleter.Close();
      keeper.Close();
    } else {
      keeper.Close();
      deleter.Close();
    }
    auto check = Open();
    EXPECT_EQ(LoginNames(*check), QStringList{QStringLiteral("alice")});
    EXPECT_FALSE(check->OpenKey(kSettingsKey, false)->ValueExists(QStringLiteral("Extra")));
  }
}

TEST_F(FileRegistryMergeTest, NothingChangedLeavesTheFileAlone) {
  Seed();
  TWindow window;
  window.Start(Open());
  const QByteArray before = ReadAll(Path());
  // Another program (or a hand edit) rewrote the file meanwhile.
  const QByteArray edited = before + "\n";
  WriteAll(Path(), edited);
  window.Close();
  EXPECT_EQ(ReadAll(Path()), edited);
}

TEST_F(FileRegistryMergeTest, AFileDamagedMeanwhileIsKeptAsideAndThisWindowsViewIsSaved) {
  Seed();
  auto registry = Open();
  WriteAll(Path(), "{ damaged");
  registry->OpenKey(kSettingsKey, true)->WriteBool(QStringLiteral("AutoAway"), true);
  registry.reset();
  ASSERT_EQ(Problems.size(), 1);
  const QStringList backups =
      QDir(Dir.path()).entryList({QStringLiteral("settings.json.bad-*")}, QDir::Files);
  ASSERT_EQ(backups.size(), 1);
  EXPECT_TRUE(Problems[0].contains(backups[0]));
  EXPECT_EQ(ReadAll(Dir.filePath(backups[0])), "{ damaged");
  // What this window loaded stays, with its change.
  const TSettings s = Reread();
  EXPECT_TRUE(s.AutoAway);
  EXPECT_EQ(s.AutoAwayIdle, 15);
}

TEST_F(FileRegistryMergeTest, AFileRemovedMeanwhileGetsOnlyThisWindowsChanges) {
  Seed();
  auto registry = Open();
  QFile::remove(Path());
  registry->OpenKey(kSettingsKey, true)->WriteBool(QStringLiteral("AutoAway"), true);
  registry.reset();
  EXPECT_TRUE(Problems.isEmpty());
  // The removal was someone's wish to start afresh: only the change comes back.
  const TSettings s = Reread();
  EXPECT_TRUE(s.AutoAway);
  EXPECT_EQ(s.AutoAwayIdle, 10);
}

TEST_F(FileRegistryMergeTest, ALockHeldByAnotherSaverIsWaitedForOnlyBriefly) {
  Seed();
  auto registry = Open();
  registry->LockWait = 200;
  QLockFile held(Path() + QStringLiteral(".lock"));
  ASSERT_TRUE(held.tryLock(0));
  registry->OpenKey(kSettingsKey, true)->WriteBool(QStringLiteral("AutoAway"), true);
  QElapsedTimer timer;
  timer.start();
  // A saver that hangs on to the lock must not cost the change, nor hold the window for long.
  EXPECT_TRUE(registry->Flush());
  EXPECT_LT(timer.elapsed(), 5000);
  held.unlock();
  EXPECT_TRUE(Reread().AutoAway);
  // A lock left behind by a saver that died is taken over at once.
  WriteAll(Path() + QStringLiteral(".lock"),
           "999999999\nghost\n" + QSysInfo::machineHostName().toUtf8() + "\n");
  registry->OpenKey(kSettingsKey, true)->WriteBool(QStringLiteral("AutoAway"), false);
  EXPECT_TRUE(registry->Flush());
  EXPECT_FALSE(Reread().AutoAway);
  EXPECT_FALSE(QFile::exists(Path() + QStringLiteral(".lock")));
}

} // namespace
} // namespace tessra
