/*
 * Tests for TFileRegistry, a store of keys and typed values kept in one settings file, and for
 * ResolveSettingsPath, which picks where that file lives. A registry is built on a path, filled by
 * Load or LoadContent, and changed through keys from OpenKey. Changes reach the disk when the last
 * open key closes or on Flush. Failures are reported through the OnProblem callback, and the
 * actual write goes through the replaceable WriteHook. The tests cover typed round trips,
 * case-insensitive paths, when saves happen, failed and damaged files, stable serialisation, and
 * path precedence.
 */
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "settings/QtPrinters.h"

#include "settings/FileRegistry.h"
#include "settings/SettingsLocation.h"

namespace tessra {
namespace {

// EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions returning
// void; if the file cannot be opened, this returns an empty array.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

// An ASSERT failure here only leaves this helper, not the calling test, so the test goes on to
// fail on its own checks.
void WriteAll(const QString& path, const QByteArray& data) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(data);
}

// Each test gets a fresh temporary directory, removed with the fixture; Path names a file in it
// that need not exist yet.
class FileRegistryTest : public ::testing::Test {
protected:
  QTemporaryDir Dir;
  QString Path() const { return Dir.filePath(QStringLiteral("settings.json")); }
};

// The first registry lives in an inner scope so that its key closes and the file is saved before a
// second instance reads it back, as a restarted program would.
TEST_F(FileRegistryTest, ValuesKeepTheirTypeAndEveryByteAcrossARestart) {
  // The length is given explicitly because the literal holds a zero byte, which would otherwise
  // end it early.
  const TBytes bytes("\x01\x00\xff\x80 z", 6);
  {
    TFileRegistry registry(Path());
    registry.Load();
    auto key = registry.OpenKey(QStringLiteral("Software\\Tessra\\Logins\\Bob"), true);
    ASSERT_TRUE(key);
    // 0xFFFFFFFF is the largest unsigned 32-bit value; read back through ReadInteger it comes out
    // as -1, so both reads see the same 32 bits.
    key->WriteDword(QStringLiteral("Number"), 0xFFFFFFFFU);
    key->WriteString(QStringLiteral("Text"), QStringLiteral("Grüße\r\nzwei"));
    key->WriteBytes(QStringLiteral("Bytes"), bytes);
  }
  TFileRegistry registry(Path());
  registry.Load();
  // The path is spelt in different letter case from the one written, showing that key lookup
  // ignores case.
  auto key = registry.OpenKey(QStringLiteral("software\\TESSRA\\logins\\bob"), false);
  ASSERT_TRUE(key);
  // The value name is lower-cased as well, so value names also match regardless of case.
  EXPECT_EQ(key->ValueType(QStringLiteral("number")), TRegistryValueType::Dword);
  EXPECT_EQ(key->ReadDword(QStringLiteral("Number"), 0), 0xFFFFFFFFU);
  EXPECT_EQ(key->ReadInteger(QStringLiteral("Number"), 0), -1);
  EXPECT_EQ(key->ReadString(QStringLiteral("Text"), {}), QStringLiteral("Grüße\r\nzwei"));
  EXPECT_EQ(key->ReadBytes(QStringLiteral("Bytes"), {}), bytes);
  // A value of the other type, or none at all, yields the default.
  EXPECT_EQ(key->ReadDword(QStringLiteral("Text"), 7), 7U);
  EXPECT_EQ(key->ReadString(QStringLiteral("Number"), QStringLiteral("d")), QStringLiteral("d"));
  EXPECT_EQ(key->ReadBytes(QStringLiteral("Missing"), "x"), "x");
  EXPECT_FALSE(key->ValueExists(QStringLiteral("Missing")));
}

TEST_F(FileRegistryTest, KeysAreOpenedListedAndDeletedLikeRegistryKeys) {
  TFileRegistry registry(Path());
  registry.Load();
  // On an empty store, opening without create returns null instead of making the key.
  EXPECT_FALSE(registry.OpenKey(QStringLiteral("Software\\Tessra"), false));
  {
    // With create set, every missing key along the path is made, so b also creates alpha under
    // Dimensions.
    auto a = registry.OpenKey(QStringLiteral("Software\\Tessra\\Dimensions\\Zeta"), true);
    auto b = registry.OpenKey(QStringLiteral("Software\\Tessra\\Dimensions\\alpha\\Deep"), true);
    a->WriteString(QStringLiteral("Host"), QStringLiteral("h"));
    // The letters of the first creation stay.
    auto again = registry.OpenKey(QStringLiteral("software\\tessra\\dimensions\\ZETA"), true);
    // This write lands in the same key as a's, which is why Port is later read through the Zeta
    // path.
    again->WriteDword(QStringLiteral("Port"), 1);
  }
  auto parent = registry.OpenKey(QStringLiteral("Software\\Tessra\\Dimensions"), false);
  ASSERT_TRUE(parent);
  // The expected order is both the creation order and case-sensitive code-point order, where Z
  // sorts before a, so this check alone does not tell the two rules apart.
  EXPECT_EQ(parent->SubKeyNames(), (QStringList{QStringLiteral("Zeta"), QStringLiteral("alpha")}));
  auto zeta = registry.OpenKey(QStringLiteral("Software\\Tessra\\Dimensions\\Zeta"), false);
  EXPECT_EQ(zeta->ReadDword(QStringLiteral("PORT"), 0), 1U);

  // Deleting by a differently cased name works and takes Deep with it; the repeat returns false
  // because nothing is left to delete.
  EXPECT_TRUE(parent->DeleteSubKey(QStringLiteral("ALPHA")));
  EXPECT_FALSE(parent->DeleteSubKey(QStringLiteral("alpha")));
  EXPECT_FALSE(
      registry.OpenKey(QStringLiteral("Software\\Tessra\\Dimensions\\alpha\\Deep"), false));
  EXPECT_EQ(parent->SubKeyNames(), QStringList{QStringLiteral("Zeta")});

  // A key deleted while open accepts writes but keeps nothing.
  EXPECT_TRUE(parent->DeleteSubKey(QStringLiteral("Zeta")));
  // zeta still refers to the deleted key; the write is accepted but does not bring the key back.
  zeta->WriteString(QStringLiteral("Host"), QStringLiteral("lost"));
  EXPECT_FALSE(registry.OpenKey(QStringLiteral("Software\\Tessra\\Dimensions\\Zeta"), false));
}

TEST_F(FileRegistryTest, ChangesReachTheFileWhenTheLastKeyCloses) {
  TFileRegistry registry(Path());
  registry.Load();
  // outer stays open across inner's scope, so closing inner is not the last close.
  auto outer = registry.OpenKey(QStringLiteral("Software\\Tessra"), true);
  {
    auto inner = registry.OpenKey(QStringLiteral("Software\\Tessra\\Muted Channels"), true);
    inner->WriteString(QStringLiteral("Zed"), QStringLiteral("OOC\r\n"));
  }
  // No file yet: inner has closed, but outer is still open.
  EXPECT_FALSE(QFile::exists(Path()));
  outer.reset();
  EXPECT_TRUE(QFile::exists(Path()));
  EXPECT_TRUE(ReadAll(Path()).contains("Muted Channels"));
}

TEST_F(FileRegistryTest, ASaveThatFailsPartWayLeavesThePreviousFile) {
  {
    TFileRegistry registry(Path());
    registry.Load();
    registry.OpenKey(QStringLiteral("Software\\Tessra"), true)
        ->WriteString(QStringLiteral("LastUser"), QStringLiteral("first"));
  }
  const QByteArray before = ReadAll(Path());

  // The callbacks are set before Load so that every problem from this instance is captured.
  TFileRegistry registry(Path());
  QStringList problems;
  registry.OnProblem = [&problems](TFileRegistry&, const QString& message) {
    problems.append(message);
  };
  registry.WriteHook = [](QIODevice& device, const QByteArray& data) {
    // Half the data reaches the device, and then failure is reported, as with a disk that fails
    // partway through a write.
    device.write(data.left(data.size() / 2));
    return false;
  };
  registry.Load();
  // The temporary key closes at the end of the statement; as the only open key, its close starts
  // the save that fails.
  registry.OpenKey(QStringLiteral("Software\\Tessra"), true)
      ->WriteString(QStringLiteral("LastUser"), QStringLiteral("second"));
  // The old file is byte for byte intact and, as checked two lines down, no partial file is left
  // beside it.
  EXPECT_EQ(ReadAll(Path()), before);
  ASSERT_EQ(problems.size(), 1);
  EXPECT_TRUE(problems[0].contains(QStringLiteral("could not be saved")));
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("settings.json")});

  // Once the disk works again the pending change goes out.
  registry.WriteHook = [](QIODevice& device, const QByteArray& data) {
    return device.write(data) == data.size();
  };
  // The change stayed pending after the failed save, so Flush writes it now and returns true.
  EXPECT_TRUE(registry.Flush());
  EXPECT_TRUE(ReadAll(Path()).contains("second"));
}

TEST_F(FileRegistryTest, AnUnreadableFileIsKeptAsideAndReportedOnce) {
  // Each entry is unreadable in its own way: not JSON, an array instead of an object, a dword held
  // as text, a negative dword, a key without a name, the wrong format marker, and raw bytes.
  const QList<QByteArray> damaged{
      "{ not json",
      "[1, 2]",
      R"({"format":"tessra-settings","version":1,"root":{"values":{"A":{"type":"dword","value":"x"}}}})",
      R"({"format":"tessra-settings","version":1,"root":{"values":{"A":{"type":"dword","value":-1}}}})",
      R"({"format":"tessra-settings","version":1,"root":{"keys":[{"values":{}}]}})",
      R"({"format":"other","version":1,"root":{}})",
      QByteArray("\x00\xff\xfe", 3),
  };
  for (const QByteArray& content : damaged) {
    SCOPED_TRACE(content.toStdString());
    // A directory per case keeps the backup from one case out of the next case's count.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    WriteAll(path, content);
    QStringList problems;
    {
      TFileRegistry registry(path);
      registry.OnProblem = [&problems](TFileRegistry&, const QString& message) {
        problems.append(message);
      };
      registry.Load();
      // The damaged content is not loaded, so even the top key is absent.
      EXPECT_FALSE(registry.OpenKey(QStringLiteral("Software"), false));
      // Closing this temporary key saves, which writes a fresh file after moving the damaged one
      // aside.
      registry.OpenKey(QStringLiteral("Software\\Tessra"), true)
          ->WriteBool(QStringLiteral("Logging"), true);
    }
    ASSERT_EQ(problems.size(), 1);
    const QStringList backups =
        QDir(dir.path()).entryList({QStringLiteral("settings.json.bad-*")}, QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(problems[0].contains(backups[0]));
    // The backup holds exactly the damaged bytes.
    EXPECT_EQ(ReadAll(dir.filePath(backups[0])), content);
    // The fresh file is a good one.
    TFileRegistry reread(path);
    reread.Load();
    auto key = reread.OpenKey(QStringLiteral("Software\\Tessra"), false);
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->ReadBool(QStringLiteral("Logging"), false));
  }
}

// LoadContent and Content parse and serialise in memory, without touching the file.
TEST_F(FileRegistryTest, WhatIsWrittenReadsBackUnchanged) {
  TFileRegistry registry(Path());
  // Names differing only in letter case are one key and one value.
  ASSERT_TRUE(registry.LoadContent(
      R"({"format":"tessra-settings","version":1,"root":{"keys":[{"name":"A"},)"
      R"({"name":"a","values":{"X":{"type":"dword","value":4294967295},"x":{"type":"sz","value":"\u0000"}}}]}})"));
  const QByteArray written = registry.Content();
  auto key = registry.OpenKey(QStringLiteral("a"), false);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ReadString(QStringLiteral("X"), {}), QString(QChar(0)));
  // Loading the serialised text and serialising again gives identical bytes, so output is stable
  // once it has been through the store.
  ASSERT_TRUE(registry.LoadContent(written));
  EXPECT_EQ(registry.Content(), written);
  // "{}" lacks the format marker and is refused; the check after it shows the failed load left the
  // store empty, not holding the earlier content.
  EXPECT_FALSE(registry.LoadContent("{}"));
  EXPECT_FALSE(registry.OpenKey(QStringLiteral("a"), false));
}

TEST_F(FileRegistryTest, NoFileIsAnEmptyStoreWithoutComplaint) {
  // Neither sub nor dir exists; the Flush below has to create them.
  TFileRegistry registry(Dir.filePath(QStringLiteral("sub/dir/settings.json")));
  int problems = 0;
  registry.OnProblem = [&problems](TFileRegistry&, const QString&) { ++problems; };
  // A missing file is an empty store and raises no problem.
  registry.Load();
  registry.OpenKey(QStringLiteral("Software\\Tessra"), true)->WriteInteger(QStringLiteral("X"), 3);
  EXPECT_TRUE(registry.Flush());
  EXPECT_EQ(problems, 0);
  EXPECT_TRUE(QFile::exists(Dir.filePath(QStringLiteral("sub/dir/settings.json"))));
}

TEST(SettingsLocationTest, CommandLineBeatsEnvironmentBeatsConfigFolder) {
  QProcessEnvironment withVariable;
  withVariable.insert(QStringLiteral("TESSRA_SETTINGS"), QStringLiteral("/env/s.json"));
  const QProcessEnvironment empty;
  const QString program = QStringLiteral("tessra");
  struct TCase {
    QStringList Arguments;
    const QProcessEnvironment* Environment;
    QString Expected;
    bool Explicit;
  };
  // The cases are --settings followed by a separate argument, the --settings=value form, no option
  // (the environment variable is used), and a trailing --settings without a value, which falls
  // back to the variable. All four count as explicit.
  const TCase cases[] = {
      {{program, QStringLiteral("--settings"), QStringLiteral("/a.json")},
       &withVariable,
       QStringLiteral("/a.json"),
       true},
      {{program, QStringLiteral("--settings=/b.json")},
       &withVariable,
       QStringLiteral("/b.json"),
       true},
      {{program}, &withVariable, QStringLiteral("/env/s.json"), true},
      {{program, QStringLiteral("--settings")}, &withVariable, QStringLiteral("/env/s.json"), true},
  };
  for (const TCase& c : cases) {
    bool isExplicit = false;
    EXPECT_EQ(ResolveSettingsPath(c.Arguments, *c.Environment, &isExplicit), c.Expected);
    EXPECT_EQ(isExplicit, c.Explicit);
  }
  // Starting true shows that the call itself clears the flag when neither the command line nor the
  // environment names a path.
  bool isExplicit = true;
  const QString fallback = ResolveSettingsPath({program}, empty, &isExplicit);
  EXPECT_FALSE(isExplicit);
  // The fallback folder depends on the system running the test, so only the file name at the end
  // is checked.
  EXPECT_TRUE(fallback.endsWith(QStringLiteral("/settings.json")));
}

} // namespace
} // namespace tessra
