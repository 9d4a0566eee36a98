/*
 * Tests TIgnoreList, which reads and writes an ignore file made of a little-endian 32-bit entry
 * count followed by that many 32-bit character ids, turns ids into names through a names cache,
 * and moves buddies out of and back into a buddy tree. TFakeTree and TFakeNames stand in for the
 * tree and the cache, and every message the list reports is collected in Lines. Load functions
 * merge into the list in memory. Save functions look up ids and refuse to overwrite a damaged file
 * unless the list has changed since. The path helpers choose between a per-character file and a
 * shared one by IgnoreMode.
 */
#include <array>
#include <map>
#include <optional>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/ChatException.h"
#include "settings/IgnoreList.h"

namespace tessra {
namespace {

// The buddy tree's four branches in memory; AddFriend records the buddy with its flags.
class TFakeTree : public TIgnoreList::TTree {
public:
  QStringList Children(TBuddyBranch branch) const override { return Branches[Index(branch)]; }
  void RemoveChild(TBuddyBranch branch, int index) override {
    Branches[Index(branch)].removeAt(index);
  }
  void AppendIgnored(const QString& name) override {
    Branches[Index(TBuddyBranch::Ignoring)].append(name);
  }
  void AddFriend(const QString& name, bool online, bool accepted) override {
    // A request that is not accepted goes under Unknown even if the buddy is online; accepted
    // buddies split into Online and Offline.
    const TBuddyBranch branch = !accepted ? TBuddyBranch::Unknown
                                : online  ? TBuddyBranch::Online
                                          : TBuddyBranch::Offline;
    Branches[Index(branch)].append(name);
  }
  QStringList& operator[](TBuddyBranch branch) { return Branches[Index(branch)]; }

private:
  // The enumerator's value is used directly as the array slot, so it has to be below four, the
  // size of Branches.
  static size_t Index(TBuddyBranch branch) { return static_cast<size_t>(branch); }
  std::array<QStringList, 4> Branches;
};

// The name cache and buddy list; a look-up of a name it does not hold fails, as the engine's
// does when no character is logged in.
class TFakeNames : public TIgnoreList::TNames {
public:
  // A linear search by id; an id not held gives an empty string.
  QString GetName(int32_t id) const override {
    for (const auto& [name, known] : Ids) {
      if (known == id) {
        return name;
      }
    }
    return QString();
  }
  // Lookups counts every call, found or not, so a test can show that no lookup happened.
  int32_t GetID(const QString& name) override {
    ++Lookups;
    for (const auto& [known, id] : Ids) {
      if (known.compare(name, Qt::CaseInsensitive) == 0) {
        return id;
      }
    }
    // The message is the one the assertions on Lines expect when a save cannot resolve a name.
    throw TChatException("Packet type Name Lookup not allowed in state Disconnected");
  }
  std::optional<TIgnoreList::TBuddy> FindFriend(const QString& name) const override {
    for (const TIgnoreList::TBuddy& buddy : Buddies) {
      if (buddy.Name.compare(name, Qt::CaseInsensitive) == 0) {
        return buddy;
      }
    }
    return std::nullopt;
  }

  std::vector<std::pair<QString, int32_t>> Ids;
  std::vector<TIgnoreList::TBuddy> Buddies;
  int Lookups = 0;
};

// Each word is emitted low byte first, so 0x01020304 becomes the bytes 04 03 02 01, matching the
// file's byte order.
QByteArray File(std::initializer_list<uint32_t> words) {
  QByteArray bytes;
  for (uint32_t w : words) {
    for (int i = 0; i < 4; ++i) {
      bytes.append(static_cast<char>((w >> (8 * i)) & 0xFF));
    }
  }
  return bytes;
}

class TIgnoreListTest : public ::testing::Test {
protected:
  // List is declared after Tree, Names and Lines, so those members are already constructed when
  // List takes them here.
  TIgnoreListTest() : List(Tree, Names, [this](const QString& line) { Lines.append(line); }) {}

  QString PathOf(const QString& name) const { return Dir.path() + QLatin1Char('/') + name; }
  QString Write(const QByteArray& bytes, const QString& name = QStringLiteral("IgnoreList.bin")) {
    QFile file(PathOf(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  }
  QByteArray Read(const QString& path) const {
    QFile file(path);
    // "<missing>" tells an absent file apart from an empty one in the comparisons.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  QTemporaryDir Dir;
  TFakeTree Tree;
  TFakeNames Names;
  QStringList Lines;
  TIgnoreList List;
};

TEST_F(TIgnoreListTest, AnEmptyFileIsFourZeroBytesBothWays) {
  const QString path = Write(File({0}));
  List.LoadIgnoreList(path);
  EXPECT_TRUE(List.Names().isEmpty());
  EXPECT_TRUE(List.PendingIds().empty());
  EXPECT_TRUE(Lines.isEmpty());

  const QString out = PathOf(QStringLiteral("out.bin"));
  List.SaveIgnoreList(out);
  EXPECT_EQ(Read(out), QByteArray(4, '\0'));
  EXPECT_TRUE(Lines.isEmpty());
}

// Cached spellings are odd on purpose: "tYRIN" is listed as "Tyrin", and the tree nodes whose
// names match case-insensitively are removed from any branch.
TEST_F(TIgnoreListTest, CachedIdsAreListedReCasedAndLeaveTheBuddyNodes) {
  Names.Ids = {{QStringLiteral("tYRIN"), 1234567}, {QStringLiteral("JOHN"), 0x01020304}};
  Tree[TBuddyBranch::Online] = {QStringLiteral("Tyrin"), QStringLiteral("Zed")};
  Tree[TBuddyBranch::Unknown] = {QStringLiteral("john")};
  const QString path = Write(File({2, 1234567, 0x01020304}));

  List.LoadIgnoreList(path);

  EXPECT_EQ(List.Names(), (QStringList{QStringLiteral("Tyrin"), QStringLiteral("John")}));
  EXPECT_EQ(Tree[TBuddyBranch::Online], QStringList{QStringLiteral("Zed")});
  EXPECT_TRUE(Tree[TBuddyBranch::Unknown].isEmpty());
  EXPECT_TRUE(Lines.isEmpty());

  // Written back little-endian, in list order.
  const QString out = PathOf(QStringLiteral("out.bin"));
  List.SaveIgnoreList(out);
  // Save writes the ids in list order, giving the same bytes that were loaded.
  EXPECT_EQ(Read(out), File({2, 1234567, 0x01020304}));
}

TEST_F(TIgnoreListTest, IdsTheCacheDoesNotKnowAreKeptThroughLoadAndSave) {
  Names.Ids = {{QStringLiteral("Tyrin"), 7}};
  // The ids are 99, 7, 0xFFFFFFFF and 99 again; only 7 is known to the cache.
  const QString path = Write(File({4, 99, 7, 0xFFFFFFFF, 99}));

  List.LoadIgnoreList(path);
  EXPECT_EQ(List.Names(), QStringList{QStringLiteral("Tyrin")});
  // Unknown ids stay pending in file order with the repeated 99 dropped, and 0xFFFFFFFF reads as
  // the signed -1.
  EXPECT_EQ(List.PendingIds(), (std::vector<int32_t>{99, -1}));

  List.SaveIgnoreList(path);
  // The save writes named ids first and then the pending ones, so the count becomes 3: 7, 99 and
  // -1.
  EXPECT_EQ(Read(path), File({3, 7, 99, 0xFFFFFFFF}));
  EXPECT_TRUE(Lines.isEmpty());

  // Once the cache learns the name, it is listed like any other.
  Names.Ids.push_back({QStringLiteral("newcomer"), 99});
  // The pending ids that the cache now knows move into the names, recased, so "newcomer" is listed
  // as "Newcomer".
  List.ResolvePendingIds();
  EXPECT_EQ(List.Names(), (QStringList{QStringLiteral("Tyrin"), QStringLiteral("Newcomer")}));
  EXPECT_EQ(List.PendingIds(), std::vector<int32_t>{-1});
}

TEST_F(TIgnoreListTest, ANameIsListedOnceWhateverItsCase) {
  List.Ignore(QStringLiteral("John"));
  List.Ignore(QStringLiteral("Anna"));
  // Ignore trims the name and matches it regardless of case; an existing entry is not added again,
  // and its stored spelling is returned.
  EXPECT_EQ(List.Ignore(QStringLiteral(" jOHN ")), QStringLiteral("John"));
  // Anna comes first in the expected list even though John was added first.
  EXPECT_EQ(List.Names(), (QStringList{QStringLiteral("Anna"), QStringLiteral("John")}));
  EXPECT_TRUE(List.IsIgnored(QStringLiteral("JOHN")));
  EXPECT_FALSE(List.IsIgnored(QStringLiteral("Johnny")));
  // A name that is blank after trimming returns an empty string and adds nothing.
  EXPECT_EQ(List.Ignore(QStringLiteral("   ")), QString());
  EXPECT_EQ(List.Names().size(), 2);
}

TEST_F(TIgnoreListTest, RecasingTouchesLettersAToZOnly) {
  // Surrounding whitespace is trimmed, the first letter is raised and every other letter is
  // lowered, including those after the hyphen.
  EXPECT_EQ(RecaseName(QStringLiteral("  mcDONALD-jr\t")), QStringLiteral("Mcdonald-jr"));
  // ä is outside A to Z, so it stays lower case while B and C are lowered.
  EXPECT_EQ(RecaseName(QStringLiteral("äBC")), QStringLiteral("äbc"));
  EXPECT_EQ(RecaseName(QString()), QString());
}

TEST_F(TIgnoreListTest, UnignoredBuddiesGoBackUnderTheirOwnBranchAndName) {
  Names.Buddies = {{QStringLiteral("McLeod"), true, true},
                   {QStringLiteral("Sleepy"), false, true},
                   {QStringLiteral("Asker"), true, false}};
  Tree[TBuddyBranch::Online] = {QStringLiteral("McLeod")};
  Tree[TBuddyBranch::Offline] = {QStringLiteral("Sleepy")};
  Tree[TBuddyBranch::Unknown] = {QStringLiteral("Asker")};
  // Ignoring removes each buddy's node whatever its case; "Stranger" has no node to remove.
  for (const char* name : {"mcleod", "SLEEPY", "asker", "Stranger"}) {
    List.Ignore(QString::fromLatin1(name));
  }
  EXPECT_TRUE(Tree[TBuddyBranch::Online].isEmpty());

  // Unignoring asks FindFriend for each name and re-adds only the buddies it finds, with their
  // online and accepted flags, so "stranger" gets no node.
  for (const char* name : {"MCLEOD", "sleepy", "Asker", "stranger"}) {
    List.Unignore(QString::fromLatin1(name));
  }
  EXPECT_TRUE(List.Names().isEmpty());
  // The buddy list's spelling, so the buddy events find the node again.
  EXPECT_EQ(Tree[TBuddyBranch::Online], QStringList{QStringLiteral("McLeod")});
  EXPECT_EQ(Tree[TBuddyBranch::Offline], QStringList{QStringLiteral("Sleepy")});
  EXPECT_EQ(Tree[TBuddyBranch::Unknown], QStringList{QStringLiteral("Asker")});

  // A buddy who was not ignored keeps the one node it has.
  List.Unignore(QStringLiteral("McLeod"));
  EXPECT_EQ(Tree[TBuddyBranch::Online], QStringList{QStringLiteral("McLeod")});
}

// An id that is still pending at Unignore time is looked up through the cache and dropped from the
// pending list.
TEST_F(TIgnoreListTest, UnignoringANameDropsItsKeptId) {
  const QString path = Write(File({1, 42}));
  List.LoadIgnoreList(path);
  ASSERT_EQ(List.PendingIds(), std::vector<int32_t>{42});
  Names.Ids = {{QStringLiteral("Late"), 42}};
  List.Unignore(QStringLiteral("late"));
  EXPECT_TRUE(List.PendingIds().empty());
}

TEST_F(TIgnoreListTest, DamagedFilesKeepTheEntriesTheyHoldAndAreReportedOnce) {
  Names.Ids = {{QStringLiteral("Tyrin"), 7}, {QStringLiteral("Ann"), 8}};
  struct TCase {
    const char* Name;
    QByteArray Bytes;
    QStringList Listed;
    QString Message;
  };
  const QStringList tyrin{QStringLiteral("Tyrin")};
  const QStringList both{QStringLiteral("Tyrin"), QStringLiteral("Ann")};
  const TCase cases[] = {
      {"empty",
       QByteArray(),
       {},
       QStringLiteral("Ignore list file too short: 0 bytes, the entry count alone takes 4")},
      {"short count",
       QByteArray("\x01\x00", 2),
       {},
       QStringLiteral("Ignore list file too short: 2 bytes, the entry count alone takes 4")},
      {"N larger than the data", File({3, 7, 8}), both,
       QStringLiteral("Ignore list file truncated: 3 entries announced, 2 present; those present "
                      "are kept")},
      {"cut short inside an entry", File({2, 7}) + QByteArray("\x08\x00", 2), tyrin,
       QStringLiteral("Ignore list file truncated: 2 entries announced, 1 present; those present "
                      "are kept")},
      {"a byte after the entries", File({2, 7, 8}) + QByteArray("x"), both,
       QStringLiteral("Ignore list file malformed: 1 bytes follow the 2 entries announced; the "
                      "entries are kept")},
      {"an entry more than announced", File({1, 7, 8}), tyrin,
       QStringLiteral("Ignore list file malformed: 4 bytes follow the 1 entries announced; the "
                      "entries are kept")},
      // Not a list cut short but text: its "ids" would be noise.
      {"text",
       QByteArray("Hello, this is not a list"),
       {},
       QStringLiteral("Ignore list file too long: 1819043144 entries, at most 1048576")},
  };
  // A fresh tree and list per case keep one case's messages and entries out of the next, and each
  // message is followed by ": " and the file path.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFakeTree tree;
    QStringList lines;
    TIgnoreList list(tree, Names, [&lines](const QString& line) { lines.append(line); });
    const QString path = Write(c.Bytes);
    list.LoadIgnoreList(path);
    EXPECT_EQ(lines, QStringList{c.Message + QStringLiteral(": ") + path});
    EXPECT_EQ(list.Names(), c.Listed);
    // Nothing stays pending: every id kept in these cases resolves, and the cases that keep
    // nothing have none.
    EXPECT_TRUE(list.PendingIds().empty());
  }
}

TEST_F(TIgnoreListTest, ADamagedFileIsNotWrittenOverUnlessTheListChanged) {
  Names.Ids = {{QStringLiteral("Tyrin"), 7}, {QStringLiteral("Ann"), 8}};
  TIgnoreFileSettings settings;
  settings.IgnoreMode = 1;
  // Any mode other than 0 uses the shared folder, so the list file is the one written just below
  // under the default name.
  settings.IgnoreAllFolder = Dir.path() + QLatin1Char('/');
  // Three entries announced; the second is cut short and the third is gone.
  const QByteArray damaged = File({3, 7}) + QByteArray("\x08\x00", 2);
  const QString path = Write(damaged);

  List.LoadForCharacter(settings, QStringLiteral("acct"), QStringLiteral("Mychar"));
  EXPECT_EQ(List.Names(), QStringList{QStringLiteral("Tyrin")});
  EXPECT_EQ(Lines.size(), 1);

  // The end of the session: the file stays as the game left it.
  Lines.clear();
  List.SaveForCharacter(settings, QStringLiteral("acct"), QStringLiteral("Mychar"));
  // The list is unchanged since the damaged load, so the save is refused with a message and the
  // file keeps its original bytes.
  EXPECT_EQ(Read(path), damaged);
  EXPECT_EQ(Lines, QStringList{QStringLiteral("Ignore list file not written, as it could not be "
                                              "read whole and the list has not changed since: ") +
                               path});

  // Once the user changes the list, the list is what the user wants written.
  Lines.clear();
  // Adding "ann" (id 8) changes the list, which lifts the refusal; the file is rewritten whole as
  // 7 and 8.
  List.Ignore(QStringLiteral("ann"));
  List.SaveForCharacter(settings, QStringLiteral("acct"), QStringLiteral("Mychar"));
  EXPECT_EQ(Read(path), File({2, 7, 8}));
  EXPECT_TRUE(Lines.isEmpty());
}

TEST_F(TIgnoreListTest, AMergeIsAChangeButAFailedMergeIsNot) {
  Names.Ids = {{QStringLiteral("Tyrin"), 7}, {QStringLiteral("Ann"), 8}};
  TIgnoreFileSettings settings;
  settings.IgnoreMode = 1;
  settings.IgnoreAllFolder = Dir.path() + QLatin1Char('/');
  const QByteArray damaged = File({2, 7});
  const QString path = Write(damaged);
  List.LoadForCharacter(settings, QStringLiteral("acct"), QStringLiteral("Mychar"));

  // A load that finds no file merges nothing and does not count as a change, so the damaged file
  // still stays as it was.
  List.LoadIgnoreList(PathOf(QStringLiteral("missing.bin")));
  List.SaveForCharacter(settings, QStringLiteral("acct"), QStringLiteral("Mychar"));
  EXPECT_EQ(Read(path), damaged);

  QDir(Dir.path()).mkpath(QStringLiteral("other"));
  // This load merges id 8 into the list already held, which counts as a change, so the next save
  // replaces the damaged file.
  List.LoadIgnoreList(Write(File({1, 8}), QStringLiteral("other/IgnoreList.bin")));
  List.SaveForCharacter(settings, QStringLiteral("acct"), QStringLiteral("Mychar"));
  EXPECT_EQ(Read(path), File({2, 7, 8}));
}

TEST_F(TIgnoreListTest, AMissingFileIsFileNotFound) {
  const QString path = PathOf(QStringLiteral("nothing/IgnoreList.bin"));
  List.LoadIgnoreList(path);
  EXPECT_EQ(Lines, QStringList{QStringLiteral("File not found: ") + path});
  EXPECT_TRUE(List.Names().isEmpty());
}

TEST_F(TIgnoreListTest, AFailedLookUpLeavesTheOldFileWhole) {
  const QString path = Write(File({1, 5}));
  Names.Ids = {{QStringLiteral("Known"), 5}};
  List.Ignore(QStringLiteral("Known"));
  // "Unresolvable" is not in the cache, so the save's lookup throws.
  List.Ignore(QStringLiteral("Unresolvable"));

  List.SaveIgnoreList(path);

  // Because the lookup fails before anything is written, the old file keeps its bytes, and the
  // exception's message is reported with the path.
  EXPECT_EQ(Read(path), File({1, 5}));
  EXPECT_EQ(Lines, QStringList{QStringLiteral(
                                   "Packet type Name Lookup not allowed in state Disconnected: ") +
                               path});
  // Nothing but the file is left behind.
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("IgnoreList.bin")});
}

TEST_F(TIgnoreListTest, AFolderThatIsNotThereIsReportedOnWrite) {
  const QString path = PathOf(QStringLiteral("gone/IgnoreList.bin"));
  List.SaveIgnoreList(path);
  // The missing folder is not created; the save reports it and writes nothing.
  EXPECT_EQ(Lines, QStringList{QStringLiteral("Path not found: ") + path});
}

TEST_F(TIgnoreListTest, FilePathsFollowTheMode) {
  const QString sep = QDir::separator();
  TIgnoreFileSettings settings;
  settings.VeyraDirectory = QStringLiteral("C:\\Program Files\\Kestrin\\Veyra\\");
  settings.IgnoreAllFolder = QStringLiteral("D:\\Shared");
  // With IgnoreMode left as constructed, the path is per character: the game folder, Prefs, the
  // account, Char followed by the id, then the file name, joined with the platform separator.
  EXPECT_EQ(IgnoreListPath(settings, QStringLiteral("acct"), 1234567),
            settings.VeyraDirectory + QStringLiteral("Prefs") + sep + QStringLiteral("acct") + sep +
                QStringLiteral("Char1234567") + sep + QStringLiteral("IgnoreList.bin"));
  // Every mode but 0 is the shared file, as the options page shows it.
  for (const int32_t mode : {1, 2, -1}) {
    settings.IgnoreMode = mode;
    // The shared folder has no trailing separator, so one is added before the file name.
    EXPECT_EQ(IgnoreListPath(settings, QStringLiteral("acct"), 1234567),
              QStringLiteral("D:\\Shared") + sep + QStringLiteral("IgnoreList.bin"))
        << mode;
  }
  // A folder that already ends in a separator does not get a second one.
  EXPECT_EQ(JoinIgnorePath(QStringLiteral("/games/veyra/"), QStringLiteral("IgnoreList.bin")),
            QStringLiteral("/games/veyra/IgnoreList.bin"));
}

TEST_F(TIgnoreListTest, ACharactersFileIsFoundThroughItsId) {
  Names.Ids = {{QStringLiteral("Mychar"), 1234567}, {QStringLiteral("Tyrin"), 7}};
  QDir(Dir.path()).mkpath(QStringLiteral("Prefs/acct/Char1234567"));
  Write(File({1, 7}), QStringLiteral("Prefs/acct/Char1234567/IgnoreList.bin"));
  TIgnoreFileSettings settings;
  settings.VeyraDirectory = Dir.path() + QLatin1Char('/');

  // The character's name is looked up regardless of case to get 1234567, which names the
  // Char1234567 folder.
  List.LoadForCharacter(settings, QStringLiteral("acct"), QStringLiteral("mychar"));
  EXPECT_EQ(List.Names(), QStringList{QStringLiteral("Tyrin")});

  List.Ignore(QStringLiteral("Mychar"));
  List.SaveForCharacter(settings, QStringLiteral("acct"), QStringLiteral("Mychar"));
  // The character's own id is appended after the loaded 7, in list order.
  EXPECT_EQ(Read(PathOf(QStringLiteral("Prefs/acct/Char1234567/IgnoreList.bin"))),
            File({2, 7, 1234567}));
  EXPECT_TRUE(Lines.isEmpty());
}

TEST_F(TIgnoreListTest, AnyModeButZeroNeedsNoCharacterId) {
  Names.Ids = {{QStringLiteral("Tyrin"), 7}};
  const QString path = Write(File({1, 7}));
  TIgnoreFileSettings settings;
  settings.IgnoreMode = 2;
  settings.IgnoreAllFolder = Dir.path() + QLatin1Char('/');
  // The character's name is not in the cache: a look-up would fail.
  List.LoadForCharacter(settings, QStringLiteral("acct"), QStringLiteral("Unknown"));
  EXPECT_EQ(List.Names(), QStringList{QStringLiteral("Tyrin")});
  EXPECT_TRUE(Lines.isEmpty());
  // In a shared mode the path needs no character id, so the unknown name is never looked up.
  EXPECT_EQ(Names.Lookups, 0);
}

TEST(IgnoreFileFormat, CountsBeyondTheLimitAreRefused) {
  // Enough zero words follow the count that the data would be long enough, so only the count limit
  // can be the reason the file is refused.
  QByteArray bytes = File({TIgnoreList::kMaxEntries + 1});
  bytes.append(QByteArray(4 * static_cast<qsizetype>(TIgnoreList::kMaxEntries + 1), '\0'));
  try {
    TIgnoreList::ParseIgnoreFile(bytes);
    FAIL() << "accepted";
  } catch (const TChatException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Ignore list file too long: 1048577 entries, at most "
                                          "1048576"));
  }
}

} // namespace
} // namespace tessra
