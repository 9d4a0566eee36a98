#include <QApplication>
#include <QTest>
#include <QTextCursor>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include "app/ChatServerFixture.h"
#include "app/GroupsTree.h"
#include "app/MessageTarget.h"

namespace tessra {
namespace {

constexpr char kConfig[] = R"json({
  "maxBytesPerSecond": 0,
  "accounts": [
    {"name": "acct", "password": "pw", "characters": [{"name": "Alda", "id": 102}]},
    {"name": "corwen", "password": "pw", "characters": [{"name": "Corwen", "id": 301}]}
  ],
  "groups": [{"id": "0A00000001", "name": "General", "members": ["*"]},
             {"id": "0A00000002", "name": "Trade Shopping 1", "members": ["*"]},
             {"id": "0A00000003", "name": "Trade Shopping 2", "members": ["*"]}],
  "buddies": {"Alda": ["Corwen"]}
})json";

class MainFormCompletionTest : public test::TChatServerFixture {
protected:
  MainFormCompletionTest() : TChatServerFixture(kConfig) {}

  void LogIn() {
    TChatServerFixture::LogIn(
        [this] { return Probe(*Form).Chatting().Groups().PublicNode()->childCount() == 3; });
    Input().setFocus();
  }

  TInputEdit& Input() const { return *Probe(*Form).Input(); }

  // Presses Tab (Shift+Tab when backward) and returns the line; the focus stays in the line.
  QString Tab(bool backward = false) {
    if (backward) {
      QTest::keyClick(&Input(), Qt::Key_Backtab, Qt::ShiftModifier);
    } else {
      QTest::keyClick(&Input(), Qt::Key_Tab);
    }
    EXPECT_EQ(QApplication::focusWidget(), &Input());
    return Input().toPlainText();
  }
};

TEST_F(MainFormCompletionTest, TabCompletesCommandsNamesAndGroupsInTheInputLine) {
  LogIn();
  // The command, then the name after it; the completed line goes out as typed by hand.
  QTest::keyClicks(&Input(), QStringLiteral("/te"));
  EXPECT_EQ(Tab(), QStringLiteral("/tell "));
  QTest::keyClicks(&Input(), QStringLiteral("cor"));
  EXPECT_EQ(Tab(), QStringLiteral("/tell Corwen "));
  QTest::keyClicks(&Input(), QStringLiteral("hi"));
  QTest::keyClick(&Input(), Qt::Key_Return);
  ASSERT_TRUE(Pump([this] { return !Corwen->Tells.isEmpty(); }));
  EXPECT_EQ(Corwen->Tells, QStringList{QStringLiteral("Alda: hi")});

  // A group name with spaces: Tab cycles, Shift+Tab goes back, and the query finds the group.
  QTest::keyClicks(&Input(), QStringLiteral("/query tr"));
  EXPECT_EQ(Tab(), QStringLiteral("/query Trade Shopping 1"));
  EXPECT_EQ(Tab(), QStringLiteral("/query Trade Shopping 2"));
  EXPECT_EQ(Tab(), QStringLiteral("/query Trade Shopping 1"));
  EXPECT_EQ(Tab(true), QStringLiteral("/query Trade Shopping 2"));
  QTest::keyClick(&Input(), Qt::Key_Return);
  EXPECT_EQ(Probe(*Form).Chatting().Target().TargetType(), TTargetType::ttPublic);
  EXPECT_EQ(Probe(*Form).Chatting().Target().TargetName(), QStringLiteral("Trade Shopping 2"));

  // The group command offers the groups alone.
  QTest::keyClicks(&Input(), QStringLiteral("/gr"));
  EXPECT_EQ(Tab(), QStringLiteral("/group "));
  EXPECT_EQ(Tab(), QStringLiteral("/group General"));
  QTest::keyClick(&Input(), Qt::Key_Return);
  EXPECT_EQ(Probe(*Form).Chatting().Target().TargetName(), QStringLiteral("General"));

  // In a chat line, just the name, where the caret stands; nothing that fits leaves the line.
  QTest::keyClicks(&Input(), QStringLiteral("hello co there"));
  QTextCursor caret = Input().textCursor();
  caret.setPosition(8);
  Input().setTextCursor(caret);
  EXPECT_EQ(Tab(), QStringLiteral("hello Corwen there"));
  Input().clear();
  QTest::keyClicks(&Input(), QStringLiteral("xq"));
  EXPECT_EQ(Tab(), QStringLiteral("xq"));
}

TEST_F(MainFormCompletionTest, TheLatestSpeakerComesFirstAndPrivateGroupsAreOffered) {
  LogIn();
  // Before anyone speaks the buddy online leads.
  QTest::keyClicks(&Input(), QStringLiteral("/tell "));
  EXPECT_EQ(Tab(), QStringLiteral("/tell Corwen "));
  Input().clear();

  // Alda's own line comes back from General: she spoke last.
  QTest::keyClicks(&Input(), QStringLiteral("/query General"));
  QTest::keyClick(&Input(), Qt::Key_Return);
  QTest::keyClicks(&Input(), QStringLiteral("hello all"));
  QTest::keyClick(&Input(), Qt::Key_Return);
  ASSERT_TRUE(Pump([this] { return CountLines(QStringLiteral("hello all")) == 1; }));
  QTest::keyClicks(&Input(), QStringLiteral("/tell "));
  EXPECT_EQ(Tab(), QStringLiteral("/tell Alda "));
  EXPECT_EQ(Tab(), QStringLiteral("/tell Corwen "));
  Input().clear();

  // Then Corwen speaks in his private group, which Alda joined.
  Prompt.Answers.push_back(true);
  Corwen->Chat.PrivateGroupInvite("Alda");
  ASSERT_TRUE(Pump([this] { return Corwen->PrivateGroupJoins.contains(QStringLiteral("Alda")); }));
  Corwen->Chat.PrivateGroupMessage("Corwen", "anyone?");
  ASSERT_TRUE(Pump([this] { return CountLines(QStringLiteral("anyone?")) == 1; }));
  QTest::keyClicks(&Input(), QStringLiteral("/tell "));
  EXPECT_EQ(Tab(), QStringLiteral("/tell Corwen "));
  EXPECT_EQ(Tab(), QStringLiteral("/tell Alda "));
  // Any other key ends the round: the next Tab completes the word as it now stands.
  QTest::keyClick(&Input(), Qt::Key_Backspace);
  QTest::keyClick(&Input(), Qt::Key_Backspace);
  EXPECT_EQ(Input().toPlainText(), QStringLiteral("/tell Ald"));
  EXPECT_EQ(Tab(), QStringLiteral("/tell Alda "));
  Input().clear();

  // The query offers the names, then the public and the private groups (Corwen's group bears
  // his name, offered once).
  Probe(*Form).Chatting().Groups().GetPrivateNode(QStringLiteral("Moonlit Circle"));
  QTest::keyClicks(&Input(), QStringLiteral("/q "));
  QStringList offered;
  for (int i = 0; i < 7; ++i) {
    offered.append(Tab().mid(3));
  }
  EXPECT_EQ(offered, (QStringList{"Corwen", "Alda", "General", "Trade Shopping 1",
                                  "Trade Shopping 2", "Moonlit Circle", "Corwen"}));
}

} // namespace
} // namespace tessra
