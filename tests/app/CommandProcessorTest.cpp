/*
 * Runs slash commands through a real TCommandProcessor whose host is the test itself. Tells and
 * system lines go to the fixture's presenter, queries to a real TMessageTarget, and ignore
 * operations to a real TIgnoreList over an in-memory buddy tree; every other operation only
 * appends a tag to Calls. Assertions read Calls, the console text through Visible, and the
 * target's type and name. The last test checks the static word-splitting helpers directly.
 */
#include <array>

#include <QStringList>
#include <gtest/gtest.h>

#include "app/CommandProcessor.h"
#include "app/MessageTarget.h"
#include "app/PresenterFixture.h"
#include "console/MarkupParser.h"
#include "settings/IgnoreList.h"
#include "text/TextTransforms.h"

namespace tessra::testing {
namespace {

// The buddy tree's branches in memory.
class TBuddyBranches : public TIgnoreList::TTree {
public:
  QStringList Children(TBuddyBranch branch) const override { return Branch[Index(branch)]; }
  void RemoveChild(TBuddyBranch branch, int index) override {
    Branch[Index(branch)].removeAt(index);
  }
  void AppendIgnored(const QString& name) override { Branch[3].append(name); }
  void AddFriend(const QString& name, bool online, bool accepted) override {
    // Accepted friends go to branch 0 when online and 1 when offline, unaccepted ones to branch 2;
    // ignored names live in branch 3.
    Branch[!accepted ? 2 : online ? 0 : 1].append(name);
  }
  static size_t Index(TBuddyBranch branch) { return static_cast<size_t>(branch); }
  // Index casts TBuddyBranch straight to a slot, so the branch enumerators address these four
  // lists by value.
  std::array<QStringList, 4> Branch;
};

// The main window's side of the commands: sent tells and system lines go through a real chat
// presenter (tells are echoed as the main window's SendTell does), the query goes through a real
// message target, everything else is recorded.
class TCommandTest : public TPresenterTest,
                     public TCommandProcessor::THost,
                     public TMessageTarget::THost {
protected:
  // Target is bound to the message-target side of this object. Ignored reports through the
  // presenter, and the presenter asks Ignored whom to drop, so ignoring changes which tells are
  // shown. Stamps and name links are off so Shown() reads plain text.
  TCommandTest()
      : Target(static_cast<TMessageTarget::THost&>(*this)), Commands(*this), Names(Engine),
        Ignored(Tree, Names, [this](const QString& line) { Presenter.AddSystemLine(line); }) {
    Presenter.IsIgnored = [this](const QString& name) { return Ignored.IsIgnored(name); };
    Presenter.Settings().TimestampChat = false;
    Presenter.Settings().LinkNames = false;
  }

  // TCommandProcessor::THost
  void AddSystemLine(const QString& markup) override { Presenter.AddSystemLine(markup); }
  QString ReplaceLiterals(const QString& text) override {
    // The library ReplaceLiterals on the UTF-8 bytes, with no blob, no colour and default
    // settings.
    return tessra::ReplaceLiterals(text.toUtf8(), nullptr, std::nullopt, {});
  }
  void SendTell(const QString& name, const QString& text) override {
    Calls << QStringLiteral("tell ") + name + QLatin1Char('|') + text;
    // Echoes the tell as a sent-tell line, as the main window does after recording it.
    Presenter.AddSentTellLine(name, text.toUtf8(), nullptr);
  }
  QString LastTellSender() const override { return Presenter.LastTellSender(); }
  QString CurrentChar() const override { return QStringLiteral("Mychar"); }
  void AddFRiend(const QString& name, bool accepted) override {
    // The tag gains " accepted" only when the friend is added as accepted.
    Calls << QStringLiteral("addfriend ") + name + (accepted ? " accepted" : "");
  }
  void RemoveFriend(const QString& name) override { Calls << QStringLiteral("remfriend ") + name; }
  void Query(const QString& name) override { Target.Query(name); }
  bool QueryGroup(const QString& name) override { return Target.QueryGroup(name); }
  void Whois(const QString& name) override { Calls << QStringLiteral("whois ") + name; }
  void SetAway(const QString& line) override { Calls << QStringLiteral("away ") + line; }
  void SetBack() override { Calls << QStringLiteral("back"); }
  void ClearConsole() override {
    Calls << QStringLiteral("clear");
    // Clearing Lines stands for emptying the console.
    Lines.clear();
  }
  // The popup character becomes the name, then the ignore list's operation runs on it.
  void Ignore(const QString& name) override {
    Calls << QStringLiteral("ignore ") + name;
    // The ignore test expects this to be the stored spelling John, whatever case was typed.
    PopupChar = Ignored.Ignore(name);
  }
  void Unignore(const QString& name) override {
    Calls << QStringLiteral("unignore ") + name;
    PopupChar = Ignored.Unignore(name);
  }

  // TMessageTarget::THost
  void SetTarget(const QString& caption) override { Caption = caption; }
  void FocusInput() override {}
  bool HasPublicGroup(const QString& name) const override {
    // Only the exact spelling General is a public group, whereas Tyrin in any case is a private
    // group; the query tests depend on this difference.
    return name == QLatin1String("General");
  }
  bool HasPrivateGroup(const QString& name) const override {
    return name.compare(QLatin1String("Tyrin"), Qt::CaseInsensitive) == 0;
  }
  void ListenGroup(const QString& name) override { Calls << QStringLiteral("listen ") + name; }
  void SendPublic(const QString& groupName, const QString& text) override {
    Calls << QStringLiteral("public ") + groupName + QLatin1Char('|') + text;
  }
  void SendPrivate(const QString& groupName, const QString& text) override {
    Calls << QStringLiteral("private ") + groupName + QLatin1Char('|') + text;
  }

  // What the console shows of a line: its texts and spaces.
  static QString Visible(const QString& markup) {
    QString shown;
    // Whitespace is collapsed and only text and space elements are kept, so tags vanish and
    // entities such as &lt; show as the characters the console displays.
    for (const TMessageElement& e : ParseMarkup(markup, nullptr, cwsCollapse, false)) {
      if (e.Kind == ekText) {
        shown += e.Text;
      } else if (e.Kind == ekSpace) {
        shown += QLatin1Char(' ');
      }
    }
    return shown;
  }
  QStringList Shown() const {
    QStringList shown;
    for (const TConsoleLine& line : Lines) {
      shown << Visible(line.Markup);
    }
    return shown;
  }
  void Run(const char* line) { Commands.ExecuteCommand(QString::fromUtf8(line)); }

  TMessageTarget Target;
  TCommandProcessor Commands;
  QStringList Calls;
  QString Caption;
  TBuddyBranches Tree;
  TIgnoreList::TEngineNames Names;
  TIgnoreList Ignored;
  QString PopupChar;
};

TEST_F(TCommandTest, TellSendsTheRestOfTheLineAndEchoesIt) {
  // Everything after the target name becomes the message.
  Run("/tell Tyrin hello there");
  EXPECT_EQ(Calls, QStringList{QStringLiteral("tell Tyrin|hello there")});
  EXPECT_EQ(Shown(), QStringList{QStringLiteral("To [Tyrin]: hello there")});
}

TEST_F(TCommandTest, TheMessageKeepsTheSpacesAfterTheFirstOne) {
  // After the command word and after the target, exactly one space is consumed; further spaces,
  // including trailing ones, stay in the message. Command names match without letter case, and /T
  // is an alias.
  Run("/T  Tyrin  hi");
  Run("/TeLl Tyrin   a  b  ");
  EXPECT_EQ(Calls,
            (QStringList{QStringLiteral("tell Tyrin| hi"), QStringLiteral("tell Tyrin|  a  b  ")}));
}

TEST_F(TCommandTest, MissingArgumentsShowTheUsageWithAngleBrackets) {
  struct TCase {
    const char* Line;
    const char* Shown;
  };
  // Each usage line carries &lt; in its mark-up yet shows angle brackets. /delbuddy reports itself
  // as /REMBUDDY, and trailing spaces alone count as a missing argument.
  const TCase cases[] = {
      {"/tell Tyrin", "System Message: /TELL <Target> <Text>"},
      {"/tell", "System Message: /TELL <Target> <Text>"},
      {"/addbuddy   ", "System Message: /ADDBUDDY <Target>"},
      {"/delbuddy", "System Message: /REMBUDDY <Target>"},
      {"/q", "System Message: /QUERY <Target>"},
      {"/wi", "System Message: /WHOIS <Target>"},
      {"/ignore", "System Message: /IGNORE <CharName>"},
      {"/UNIGNORE  ", "System Message: /UNIGNORE <CharName>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    Lines.clear();
    Run(c.Line);
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_TRUE(Lines[0].Markup.contains(QStringLiteral("&lt;"))) << Lines[0].Markup.toStdString();
    EXPECT_EQ(Shown(), QStringList{QString::fromUtf8(c.Shown)});
  }
  EXPECT_TRUE(Calls.isEmpty());
}

TEST_F(TCommandTest, ClearEmptiesTheConsoleWhateverFollows) {
  Presenter.AddSystemLine(QStringLiteral("old"));
  Run("/clear");
  // Text after /clear is ignored; each call still clears.
  Run("/CLEAR now");
  EXPECT_EQ(Calls, (QStringList{QStringLiteral("clear"), QStringLiteral("clear")}));
  EXPECT_TRUE(Lines.empty());
}

TEST_F(TCommandTest, ReplyGoesToTheLastTellSender) {
  // Before any tell arrives there is nothing to reply to. After Tyrin's tell, /r sends to Tyrin,
  // while /REPLY with no text prints only its usage.
  Run("/r thanks");
  EXPECT_EQ(Shown(), QStringList{QStringLiteral("System Message: No message to reply to")});
  EXPECT_TRUE(Calls.isEmpty());

  Presenter.VeyraChatPrivateMessage(Engine, "Tyrin", "hello", nullptr);
  Lines.clear();
  Run("/r thanks");
  Run("/REPLY");
  EXPECT_EQ(Calls, QStringList{QStringLiteral("tell Tyrin|thanks")});
  EXPECT_EQ(Shown(), (QStringList{QStringLiteral("To [Tyrin]: thanks"),
                                  QStringLiteral("System Message: /REPLY <Text>")}));
}

TEST_F(TCommandTest, BuddyCommandsLeaveTheUsersOwnNameAlone) {
  // The user's own name, compared without letter case against CurrentChar, is neither added nor
  // removed and prints nothing. Other names are trimmed and added as accepted.
  Run("/addbuddy mYCHAR");
  Run("/rembuddy Mychar");
  EXPECT_TRUE(Calls.isEmpty());
  EXPECT_TRUE(Lines.empty());

  Run("/addbuddy  Tyrin ");
  Run("/delbuddy Tyrin");
  EXPECT_EQ(Calls, (QStringList{QStringLiteral("addfriend Tyrin accepted"),
                                QStringLiteral("remfriend Tyrin")}));
}

TEST_F(TCommandTest, CcRunsTheBuddySubCommands) {
  // /cc takes a sub-command word without regard to letter case. An unknown or missing word is
  // quoted in the error, and a sub-command without its name shows that command's usage.
  Run("/cc addbuddy Tyrin");
  Run("/CC RemBuddy Tyrin");
  Run("/cc addbuddy mychar");
  EXPECT_EQ(Calls, (QStringList{QStringLiteral("addfriend Tyrin accepted"),
                                QStringLiteral("remfriend Tyrin")}));
  EXPECT_TRUE(Lines.empty());

  Run("/cc foo");
  Run("/cc addbuddy");
  Run("/cc");
  EXPECT_EQ(Shown(), (QStringList{QStringLiteral("System Message: Unknown /cc parameter: \"foo\""),
                                  QStringLiteral("System Message: /ADDBUDDY <Target>"),
                                  QStringLiteral("System Message: Unknown /cc parameter: \"\"")}));
}

TEST_F(TCommandTest, UnknownCommandsAreNamedInUpperCase) {
  // Only the first word is named, in upper case; a bare "/" names an empty command.
  Run("/frobnicate now");
  Run("/");
  EXPECT_EQ(Shown(), (QStringList{QStringLiteral("System Message: Unknown command FROBNICATE"),
                                  QStringLiteral("System Message: Unknown command ")}));
}

TEST_F(TCommandTest, QueryChoosesByExactGroupNameThenPrivateGroupThenCharacter) {
  // An exact-case public group match comes first and also starts listening, then a private group
  // matched without case; anything else is taken as a character. The caption is the typed name
  // followed by a colon.
  Run("/query General");
  EXPECT_EQ(Target.TargetType(), TTargetType::ttPublic);
  EXPECT_EQ(Target.TargetName(), QStringLiteral("General"));
  EXPECT_EQ(Caption, QStringLiteral("General:"));
  EXPECT_EQ(Calls, QStringList{QStringLiteral("listen General")});

  Run("/query general");
  EXPECT_EQ(Target.TargetType(), TTargetType::ttChar);
  EXPECT_EQ(Target.TargetName(), QStringLiteral("general"));

  Run("/Q   tyrin  ");
  EXPECT_EQ(Target.TargetType(), TTargetType::ttPrivate);
  EXPECT_EQ(Target.TargetName(), QStringLiteral("tyrin"));
  EXPECT_EQ(Caption, QStringLiteral("tyrin:"));
}

TEST_F(TCommandTest, GroupTargetsAPublicOrPrivateGroupButNeverACharacter) {
  // /group never falls back to a character. A name matching no group keeps the previous target and
  // prints an error, and no name at all prints the usage.
  Run("/group General");
  EXPECT_EQ(Target.TargetType(), TTargetType::ttPublic);
  EXPECT_EQ(Calls, QStringList{QStringLiteral("listen General")});
  Run("/GROUP  tyrin ");
  EXPECT_EQ(Target.TargetType(), TTargetType::ttPrivate);
  EXPECT_EQ(Target.TargetName(), QStringLiteral("tyrin"));

  Run("/group general");
  Run("/group");
  EXPECT_EQ(Target.TargetType(), TTargetType::ttPrivate);
  EXPECT_EQ(Target.TargetName(), QStringLiteral("tyrin"));
  EXPECT_EQ(Shown(), (QStringList{QStringLiteral("System Message: No group named general"),
                                  QStringLiteral("System Message: /GROUP <Group>")}));
}

TEST_F(TCommandTest, TheRemainingCommandsReachTheirOperations) {
  // /w is whois, the away commands pass the whole line including the command word, and /ignore
  // takes only the first word after the command.
  Run("/whois  Tyrin");
  Run("/w Tyrin");
  Run("/afk  gone fishing");
  Run("/away");
  Run("/back");
  Run("/ignore Tyrin and the rest");
  Run("/unignore  Tyrin");
  EXPECT_EQ(Calls, (QStringList{QStringLiteral("whois Tyrin"), QStringLiteral("whois Tyrin"),
                                QStringLiteral("away /afk  gone fishing"),
                                QStringLiteral("away /away"), QStringLiteral("back"),
                                QStringLiteral("ignore Tyrin"), QStringLiteral("unignore Tyrin")}));
}

TEST_F(TCommandTest, IgnoredCharactersAreSilencedUntilUnignored) {
  // John starts as an online, accepted friend in branch 0. Two ignores in different letter case
  // move him to branch 3 once, keeping the stored spelling. His tells are then dropped without
  // updating the last sender. Unignoring puts him back among online friends, and his tells show
  // again.
  Engine.FriendList().Add("John", true, true);
  Tree.Branch[0] = QStringList{QStringLiteral("John")};
  Run("/ignore jOHN");
  Run("/ignore John");
  EXPECT_EQ(Tree.Branch[3], QStringList{QStringLiteral("John")});
  EXPECT_EQ(PopupChar, QStringLiteral("John"));
  EXPECT_TRUE(Tree.Branch[0].isEmpty());

  Presenter.VeyraChatPrivateMessage(Engine, "JOHN", "psst", nullptr);
  EXPECT_TRUE(Lines.empty());
  EXPECT_TRUE(Presenter.LastTellSender().isEmpty());

  Run("/unignore john");
  EXPECT_TRUE(Tree.Branch[3].isEmpty());
  EXPECT_EQ(Tree.Branch[0], QStringList{QStringLiteral("John")});
  Presenter.VeyraChatPrivateMessage(Engine, "JOHN", "psst", nullptr);
  EXPECT_EQ(Lines.size(), 1u);
}

TEST(CommandWords, SplittingFollowsSpacesOnly) {
  using T = TCommandProcessor;
  // NormalizeSpaces drops leading spaces and collapses each run of spaces to one, leaving tabs
  // alone: "   a   b \t  c  " becomes "a b \t c ". FirstWord splits only at a space, so a tab
  // stays inside the word.
  EXPECT_EQ(T::NormalizeSpaces(QStringLiteral("   a   b \t  c  ")), QStringLiteral("a b \t c "));
  EXPECT_EQ(T::FirstWord(QStringLiteral("/tell\tTyrin hi")), QStringLiteral("/tell\tTyrin"));
  EXPECT_EQ(T::FirstWord(QStringLiteral("alone")), QStringLiteral("alone"));

  struct TCase {
    const char* Line;
    const char* Word;
    const char* Rest;
  };
  // PopWord skips leading spaces and ends the word at the first space, so a newline stays inside
  // it. Rest loses only that one space, and a lone word followed by a tab comes back without the
  // tab.
  const TCase cases[] = {
      {"", "", ""},
      {"  one\t", "one", ""},
      {"/t  Tyrin  hi", "/t", " Tyrin  hi"},
      {"  /t Tyrin", "/t", "Tyrin"},
      {"Tyrin  hi ", "Tyrin", " hi "},
      {"a\nb c", "a\nb", "c"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    const TPoppedWord popped = T::PopWord(QString::fromUtf8(c.Line));
    EXPECT_EQ(popped.Word, QString::fromUtf8(c.Word));
    EXPECT_EQ(popped.Rest, QString::fromUtf8(c.Rest));
  }
}

} // namespace
} // namespace tessra::testing
