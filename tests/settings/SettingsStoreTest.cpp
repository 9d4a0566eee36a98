/*
 * Checks the settings store: TSettings is saved into a TFileRegistry backed by a JSON file in a
 * temporary folder, then read through a fresh registry, as a restart would. The tests cover
 * storage types, defaults on first start or for values of the wrong type, the field table
 * SettingsFields, the order of load and save hooks with the values they see, per-character muted
 * channel lists, a single file write per save, link font derivation, and password scrambling.
 */
#include <variant>

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "settings/QtPrinters.h"

#include "settings/FileRegistry.h"
#include "settings/PasswordScramble.h"
#include "settings/SettingsField.h"
#include "settings/SettingsStore.h"

namespace tessra {
namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
  // Removed with its contents when the fixture ends, so every test starts without a settings file.
  QTemporaryDir Dir;
  QString Path() const { return Dir.filePath(QStringLiteral("settings.json")); }
  // Each call builds a new registry and loads it from disk, so it sees only what an earlier
  // registry wrote to the file.
  std::unique_ptr<TFileRegistry> Open() const {
    auto registry = std::make_unique<TFileRegistry>(Path());
    registry->Load();
    return registry;
  }
  // Opens the main settings key, creating it if it is absent.
  std::unique_ptr<TRegistryKey> MainKey(TRegistry& registry) const {
    return registry.OpenKey(kSettingsKey, true);
  }
};

// Every field moved away from its default, so a value that is not written or
// not read back shows up.
TSettings ChangedSettings() {
  TSettings s;
  s.AwayLogging = false;
  s.AwayAutoCancel = true;
  s.AutoAway = true;
  s.AutoAwayIdle = 25;
  s.AutoAwayMessage = QStringLiteral("brb ünïcode");
  s.PlaySounds = false;
  s.VeyraDirectory = QStringLiteral("D:\\Games\\Veyra\\");
  s.IgnoreList = true;
  s.IgnoreMode = 1;
  s.IgnoreAllFolder = QStringLiteral("E:\\Shared\\");
  s.GroupPanelVisible = false;
  s.GroupsTreeViewHeight = 250;
  s.InputPanelHeight = 90;
  s.StatusBarVisible = false;
  s.SocksHost = QStringLiteral("127.0.0.1");
  s.SocksPort = QStringLiteral("1080");
  s.SocksUser = QStringLiteral("proxyuser");
  s.SocksPass = QStringLiteral("plain pass");
  s.SocksVer5 = true;
  s.SocksProxy = true;
  s.AutoReconnect = true;
  // A negative count is expected to survive the store unchanged; this layer does not limit it.
  s.ReconnectTimes = -3;
  s.ReconnectDelay = 42;
  s.AutoLoginDimension = QStringLiteral("Pellis");
  s.AutoLoginUser = QStringLiteral("bob");
  s.AutoLoginPassword = QStringLiteral("secret");
  s.OnStartup = 2;
  s.LastUser = QStringLiteral("alice");
  s.LastDimension = QStringLiteral("Ostvale");
  s.ParseEmoticons = false;
  s.ParseUrls = false;
  s.LinkNames = false;
  s.LinkGroups = false;
  s.TimestampChat = false;
  s.TimestampFormat = QStringLiteral("hh:nn:ss");
  s.TimestampColor = 0x00112233;
  s.SmoothScrolling = true;
  s.TimestampIndent = false;
  s.LineSpacing = 3;
  // The fields are charset, colour, name, size, then the bold, underline, italic and strike-out
  // flags. Each font sets a different flag, so two flags swapped in the store would show.
  s.FriendsTreeViewFont = {204, 0x000000FF, QStringLiteral("Arial"), 10, true, false, false, false};
  s.GroupsTreeViewFont = {0, kColorNone, QStringLiteral("Verdana"), 11, false, true, false, false};
  s.OutputMemoFont = {2, 0xFF000012, QStringLiteral("Courier New"), 9, false, false, true, false};
  s.InputEditFont = {1, 0x00FFFFFF, QStringLiteral("Segoe UI"), 12, false, false, false, true};
  s.FriendsTreeViewColor = 0x00000000;
  s.GroupsTreeViewColor = 0x00FF0000;
  s.OutputMemoColor = kColorNone;
  s.InputEditColor = 0xFF00000F;
  s.Logging = true;
  s.TimestampLogging = false;
  s.LoggingFolder = QStringLiteral("/var/log/tessra/");
  s.LogGroup = false;
  s.LogPrivate = false;
  s.LogPrivateGroup = false;
  s.LogSystem = false;
  s.LogError = false;
  s.NewSignMessages = true;
  s.ItemDb = QStringLiteral("tarvik");
  s.ItemQl = false;
  return s;
}

TEST_F(SettingsStoreTest, EveryValueSurvivesARestart) {
  TSettings saved = ChangedSettings();
  {
    auto registry = Open();
    ASSERT_TRUE(SaveSettings(*registry, saved));
  }
  auto registry = Open();
  TSettings loaded;
  ASSERT_TRUE(LoadSettings(*registry, loaded));
  EXPECT_TRUE(loaded == saved);
  // The whole-struct check passes or fails as one; these two give a readable font difference when
  // it fails.
  EXPECT_EQ(loaded.FriendsTreeViewFont, saved.FriendsTreeViewFont);
  EXPECT_EQ(loaded.InputEditFont, saved.InputEditFont);

  // Stored with the types the registry layout gives them.
  auto key = MainKey(*registry);
  // The port stays a string even when it holds digits, while numbers, flags and colours are stored
  // as DWORDs.
  EXPECT_EQ(key->ValueType(QStringLiteral("SocksPort")), TRegistryValueType::String);
  EXPECT_EQ(key->ValueType(QStringLiteral("AutoAwayIdle")), TRegistryValueType::Dword);
  EXPECT_EQ(key->ValueType(QStringLiteral("OutputMemo_FontStrikeOut")), TRegistryValueType::Dword);
  EXPECT_EQ(key->ValueType(QStringLiteral("InputEdit_Color")), TRegistryValueType::Dword);
  // The start-up password is scrambled, the proxy password is not.
  EXPECT_EQ(key->ReadBytes(QStringLiteral("AutoLoginPassword"), {}), ScramblePassword("secret"));
  EXPECT_EQ(key->ReadString(QStringLiteral("SocksPass"), {}), QStringLiteral("plain pass"));
}

// Merges the lambdas into one visitor, so std::visit calls the lambda whose parameter matches the
// entry's member pointer type.
template <class... TVisitors> struct TOverloaded : TVisitors... { using TVisitors::operator()...; };

// Moves the one field an entry of the table names away from its default.
void ChangeField(const TSettingField& field, TSettings& s) {
  const auto changeText = [](QString& text) { text += QStringLiteral("-ü"); };
  std::visit(TOverloaded{
                 [&](bool TSettings::*member) { s.*member = !(s.*member); },
                 [&](int32_t TSettings::*member) { s.*member += 7; },
                 [&](TColorCode TSettings::*member) { s.*member ^= 0x00A5A5A5; },
                 [&](QString TSettings::*member) { changeText(s.*member); },
                 [&](TPasswordField password) { changeText(s.*password.Field); },
                 [&](TStringDefaultingTo string) { changeText(s.*string.Field); },
                 [&](TFontSettings TSettings::*member) {
                   TFontSettings& font = s.*member;
                   font = {font.CharSet + 1,
                           font.Color ^ 0x00A5A5A5U,
                           font.Name + QStringLiteral("-ü"),
                           font.Size + 1,
                           !font.Bold,
                           !font.Underline,
                           !font.Italic,
                           !font.StrikeOut};
                 },
             },
             field.Member);
}

// Each entry of the table changed on its own: a value that is written under one field
// and read into another, or not read at all, shows as a difference.
TEST_F(SettingsStoreTest, EachFieldOfTheTableSurvivesARestartOnItsOwn) {
  // Each table entry is tested alone, so a value written under one name and read into another
  // field cannot hide behind other changes.
  for (const TSettingField& field : SettingsFields()) {
    SCOPED_TRACE(field.Name);
    // Removes the file so nothing saved for an earlier entry is read back.
    QFile::remove(Path());
    TSettings saved;
    // Set to the values LoadSettings fills in when the setting is absent, so an untouched field
    // compares equal after the reload.
    saved.IgnoreAllFolder = saved.VeyraDirectory;
    saved.LoggingFolder = DefaultLoggingFolder();
    ChangeField(field, saved);
    // Fails if the change left the settings equal to the defaults, which would make the round trip
    // prove nothing.
    ASSERT_NE(saved, TSettings());
    {
      auto registry = Open();
      ASSERT_TRUE(SaveSettings(*registry, saved));
    }
    auto registry = Open();
    TSettings loaded;
    ASSERT_TRUE(LoadSettings(*registry, loaded));
    EXPECT_TRUE(loaded == saved);
  }
}

// Two entries for one value name or one field would store one setting twice and lose
// another without the round trip above noticing.
TEST(SettingsFieldTest, EachEntryHasAValueNameAndAFieldOfItsOwn) {
  // Compares every pair i < j once. Names are C strings, hence STRNE, and members are compared as
  // variants, by alternative and member pointer.
  const auto fields = SettingsFields();
  for (size_t i = 0; i < fields.size(); ++i) {
    for (size_t j = i + 1; j < fields.size(); ++j) {
      SCOPED_TRACE(std::string(fields[i].Name) + " / " + fields[j].Name);
      EXPECT_STRNE(fields[i].Name, fields[j].Name);
      EXPECT_FALSE(fields[i].Member == fields[j].Member);
    }
  }
}

TEST_F(SettingsStoreTest, FirstStartGivesEveryDefault) {
  auto registry = Open();
  // Starting from changed values means every field the store fills in must come from its default,
  // not from what the struct already held.
  TSettings settings = ChangedSettings();
  // The two heights keep the caller's values when nothing is stored, so they are set to the
  // defaults expected below.
  settings.GroupsTreeViewHeight = 193;
  settings.InputPanelHeight = 73;
  ASSERT_TRUE(LoadSettings(*registry, settings));
  TSettings expected;
  expected.IgnoreAllFolder = expected.VeyraDirectory;
#ifdef Q_OS_WIN
  expected.LoggingFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/Logs/");
#else
  // Not beside the program: an installed copy lives in a folder its users cannot write to.
  expected.LoggingFolder =
      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Logs/");
  EXPECT_FALSE(expected.LoggingFolder.startsWith(QCoreApplication::applicationDirPath()));
#endif
  EXPECT_TRUE(settings == expected);
  EXPECT_EQ(settings.OnStartup, 1);
  EXPECT_EQ(settings.LastDimension, QStringLiteral("Merovan"));
  EXPECT_EQ(settings.OutputMemoFont.Name, QStringLiteral("Tahoma"));
  EXPECT_EQ(settings.OutputMemoFont.Color, 0xFF000008U);
  EXPECT_EQ(settings.OutputMemoColor, 0xFF000005U);
  // Loading made the main key (through the tool bar key).
  EXPECT_TRUE(registry->OpenKey(kSettingsKey, false));
}

// With nothing stored, loading leaves both heights as the caller passed them.
TEST_F(SettingsStoreTest, TheTwoHeightsDefaultToTheControlsCurrentHeights) {
  auto registry = Open();
  TSettings settings;
  settings.GroupsTreeViewHeight = 321;
  settings.InputPanelHeight = 54;
  LoadSettings(*registry, settings);
  EXPECT_EQ(settings.GroupsTreeViewHeight, 321);
  EXPECT_EQ(settings.InputPanelHeight, 54);
}

// Numbers written as strings, a string written as a number, and "red" for a colour are not
// converted. Each field falls back to its default instead.
TEST_F(SettingsStoreTest, AValueOfTheWrongTypeYieldsItsDefault) {
  auto registry = Open();
  {
    auto key = MainKey(*registry);
    key->WriteString(QStringLiteral("AutoAwayIdle"), QStringLiteral("25"));
    key->WriteString(QStringLiteral("Logging"), QStringLiteral("1"));
    key->WriteDword(QStringLiteral("TimestampFormat"), 5);
    key->WriteString(QStringLiteral("TimestampColor"), QStringLiteral("red"));
  }
  TSettings settings;
  LoadSettings(*registry, settings);
  EXPECT_EQ(settings.AutoAwayIdle, 10);
  EXPECT_FALSE(settings.Logging);
  EXPECT_EQ(settings.TimestampFormat, QStringLiteral("[hh:nn]"));
  EXPECT_EQ(settings.TimestampColor, 0x00808080U);
}

// Both 2 and 0x80000000 read as true, and saving writes true back as 1.
TEST_F(SettingsStoreTest, AnyNonZeroNumberIsTrueAndTrueIsWrittenAsOne) {
  auto registry = Open();
  MainKey(*registry)->WriteDword(QStringLiteral("AwayAutoCancel"), 2);
  MainKey(*registry)->WriteDword(QStringLiteral("OutputMemo_FontBold"), 0x80000000U);
  TSettings settings;
  LoadSettings(*registry, settings);
  EXPECT_TRUE(settings.AwayAutoCancel);
  EXPECT_TRUE(settings.OutputMemoFont.Bold);
  SaveSettings(*registry, settings);
  EXPECT_EQ(MainKey(*registry)->ReadDword(QStringLiteral("AwayAutoCancel"), 0), 1U);
  EXPECT_EQ(MainKey(*registry)->ReadDword(QStringLiteral("OutputMemo_FontBold"), 0), 1U);
  // The default 9 passed to the read makes sure the 0 was really written.
  EXPECT_EQ(MainKey(*registry)->ReadDword(QStringLiteral("AutoAway"), 9), 0U);
}

// The same settings object is loaded twice. An absent ignore folder takes the stored game folder,
// while a stored one is used as it is.
TEST_F(SettingsStoreTest, IgnoreAllFolderDefaultsToTheStoredGameFolder) {
  auto registry = Open();
  MainKey(*registry)->WriteString(QStringLiteral("VeyraDirectory"), QStringLiteral("G:\\Veyra\\"));
  TSettings settings;
  LoadSettings(*registry, settings);
  EXPECT_EQ(settings.IgnoreAllFolder, QStringLiteral("G:\\Veyra\\"));
  MainKey(*registry)->WriteString(QStringLiteral("IgnoreAllFolder"), QStringLiteral("H:\\"));
  LoadSettings(*registry, settings);
  EXPECT_EQ(settings.IgnoreAllFolder, QStringLiteral("H:\\"));
}

// Each hook checks fields on both sides of it, which pins where it runs among the reads. Layout
// runs before the proxy fields are read, proxy runs before AutoReconnect, console runs before the
// fonts are read (the friends font is still the default Tahoma), and fonts runs before Logging is
// read.
TEST_F(SettingsStoreTest, HooksRunAtTheirPointsWithTheValuesReadSoFar) {
  auto registry = Open();
  TSettings stored = ChangedSettings();
  SaveSettings(*registry, stored);

  QStringList calls;
  TSettingsHooks hooks;
  hooks.LoadAccounts = [&](TRegistry&) { calls << QStringLiteral("accounts"); };
  hooks.LoadToolbars = [&](TRegistryKey&) { calls << QStringLiteral("toolbars"); };
  hooks.ApplyLayout = [&](const TSettings& s) {
    calls << QStringLiteral("layout");
    EXPECT_FALSE(s.StatusBarVisible);
    EXPECT_TRUE(s.SocksHost.isEmpty());
  };
  hooks.SetProxy = [&](const TSettings& s) {
    calls << QStringLiteral("proxy");
    EXPECT_TRUE(s.SocksProxy);
    EXPECT_FALSE(s.AutoReconnect);
  };
  hooks.ApplyConsole = [&](const TSettings& s) {
    calls << QStringLiteral("console");
    EXPECT_EQ(s.LineSpacing, 3);
    EXPECT_EQ(s.FriendsTreeViewFont.Name, QStringLiteral("Tahoma"));
  };
  hooks.ApplyFonts = [&](const TSettings& s) {
    calls << QStringLiteral("fonts");
    EXPECT_EQ(s.InputEditColor, 0xFF00000FU);
    EXPECT_FALSE(s.Logging);
  };
  hooks.SetLogging = [&](bool logging) {
    calls << QStringLiteral("logging");
    EXPECT_TRUE(logging);
  };
  TSettings settings;
  LoadSettings(*registry, settings, hooks);
  EXPECT_EQ(calls, (QStringList{"accounts", "toolbars", "layout", "proxy", "console", "fonts",
                                "logging"}));

  // Saving takes the proxy from the engine and the layout from the controls.
  TSettingsHooks saveHooks;
  // GetProxy and GatherFromControls change the settings before they are written, so their values
  // are the ones stored.
  saveHooks.GetProxy = [](TSettings& s) { s.SocksHost = QStringLiteral("::1"); };
  saveHooks.GatherFromControls = [](TSettings& s) { s.InputPanelHeight = 99; };
  SaveSettings(*registry, settings, saveHooks);
  TSettings reread;
  LoadSettings(*registry, reread);
  EXPECT_EQ(reread.SocksHost, QStringLiteral("::1"));
  EXPECT_EQ(reread.InputPanelHeight, 99);
}

// Channels are stored under the muted channels key, with the character name as the value name and
// each channel followed by CRLF. The tests expect the name lookup to ignore case.
TEST_F(SettingsStoreTest, MutedChannelsArePerCharacterOnePerLine) {
  auto registry = Open();
  EXPECT_TRUE(LoadMutedChannels(*registry, QStringLiteral("Zed")).isEmpty());
  SaveMutedChannels(*registry, QStringLiteral("Zed"),
                    {QStringLiteral("OOC"), QStringLiteral("Clan Chat")});
  auto key = registry->OpenKey(kMutedChannelsKey, false);
  EXPECT_EQ(key->ReadString(QStringLiteral("Zed"), {}), QStringLiteral("OOC\r\nClan Chat\r\n"));
  EXPECT_EQ(LoadMutedChannels(*registry, QStringLiteral("zed")),
            (QStringList{QStringLiteral("OOC"), QStringLiteral("Clan Chat")}));
  EXPECT_TRUE(LoadMutedChannels(*registry, QStringLiteral("Other")).isEmpty());
  // Lines ending in LF alone are also split, and empty lines are dropped.
  key->WriteString(QStringLiteral("Unix"), QStringLiteral("a\nb\n\nc"));
  EXPECT_EQ(LoadMutedChannels(*registry, QStringLiteral("Unix")),
            (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST_F(SettingsStoreTest, SavingEverythingWritesTheFileOnce) {
  TFileRegistry registry(Path());
  registry.Load();
  int writes = 0;
  // Counts writes to the device. It reports success only when every byte was written.
  registry.WriteHook = [&writes](QIODevice& device, const QByteArray& data) {
    ++writes;
    return device.write(data) == data.size();
  };
  TSettingsHooks hooks;
  // Creates three login keys during the save, yet the file is still written only once.
  hooks.SaveAccounts = [](TRegistry& store) {
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
      store.OpenKey(kLoginsKey + QLatin1Char('\\') + name, true)
          ->WriteString(QStringLiteral("LastChar"), name);
    }
  };
  TSettings settings;
  SaveSettings(registry, settings, hooks);
  EXPECT_EQ(writes, 1);
}

// Link fonts copy the console font without its colour. The hover font flips the console's
// underline.
TEST(FontSettingsTest, LinkFontsHaveNoColourAndTheHoverFontFlipsTheUnderline) {
  TFontSettings console;
  console.Name = QStringLiteral("Verdana");
  console.Bold = true;
  EXPECT_EQ(LinkFontOf(console).Color, kColorNone);
  EXPECT_EQ(LinkFontOf(console).Name, QStringLiteral("Verdana"));
  EXPECT_TRUE(LinkFontOf(console).Bold);
  EXPECT_FALSE(LinkFontOf(console).Underline);
  EXPECT_TRUE(HoverLinkFontOf(console).Underline);
  console.Underline = true;
  EXPECT_FALSE(HoverLinkFontOf(console).Underline);
  EXPECT_EQ(HoverLinkFontOf(console).Color, kColorNone);
}

TEST(PasswordScrambleTest, ShiftsEachByteByItsPosition) {
  // Shifts by 1-based position: 'a'+1 is 'b', 'b'+2 is 'd', 'c'+3 is 'f'.
  EXPECT_EQ(ScramblePassword("abc"), "bdf");
  EXPECT_EQ(UnscramblePassword("bdf"), "abc");
  EXPECT_EQ(ScramblePassword(""), "");
  // 0xFF + 1 wraps to 0; position 256 is a shift by 0.
  EXPECT_EQ(ScramblePassword("\xff"), TBytes(1, '\0'));
  // 600 bytes cover positions past 256 and 512, so the round trip crosses the wrap of the shift
  // more than once.
  const TBytes all = [] {
    TBytes bytes;
    for (int i = 0; i < 600; ++i) {
      bytes.push_back(static_cast<char>(i * 7));
    }
    return bytes;
  }();
  EXPECT_EQ(UnscramblePassword(ScramblePassword(all)), all);
  EXPECT_EQ(ScramblePassword(all).size(), all.size());
}

TEST_F(SettingsStoreTest, AScrambledPasswordHoldingZeroBytesSurvivesARestart) {
  // The UTF-8 continuation byte 0xBF at position 65 scrambles to byte 0.
  TSettings saved;
  // 63 'a' bytes, then the two UTF-8 bytes C3 BF, then '!'. At 1-based position 65, 0xBF (191)
  // plus 65 is 256, which wraps to 0 at index 64.
  saved.AutoLoginPassword = QString(63, QLatin1Char('a')) + QString::fromUtf8("\xc3\xbf!");
  const QByteArray utf8 = saved.AutoLoginPassword.toUtf8();
  ASSERT_EQ(ScramblePassword(TBytes(utf8.constData(), static_cast<size_t>(utf8.size())))[64], '\0');
  {
    auto registry = Open();
    SaveSettings(*registry, saved);
  }
  auto registry = Open();
  TSettings loaded;
  LoadSettings(*registry, loaded);
  // The zero byte inside the scrambled data must not cut the stored password short.
  EXPECT_EQ(loaded.AutoLoginPassword, saved.AutoLoginPassword);
}

} // namespace
} // namespace tessra
