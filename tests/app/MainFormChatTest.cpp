// The real main window, offscreen, chatting against the reference chat server on loopback: the
// input line's commands and messages reaching another client, the buddy and group trees filled
// by the engine, received group messages and the ignore list dropping a tell.

#include <array>
#include <memory>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "app/AwayMessagesForm.h"
#include "app/AwayWiring.h"
#include "app/ChatServerFixture.h"
#include "app/ChatWiring.h"
#include "app/FriendsTree.h"
#include "app/GroupsTree.h"
#include "app/InputLine.h"
#include "app/MainForm.h"
#include "app/MainFormProbe.h"
#include "app/PopupMenus.h"
#include "app/TempFolderScope.h"
#include "console/ChatConsole.h"
#include "engine/BigInt.h"
#include "engine/VeyraBlob.h"
#include "references/LinkDispatcher.h"
#include "references/NewTextRefForm.h"
#include "references/ReferenceBrowser.h"
#include "server/ChatServer.h"
#include "settings/CharSelForm.h"
#include "settings/FileRegistry.h"
#include "settings/LoginForm.h"
#include "settings/ScriptedPrompt.h"
#include "settings/SettingsStore.h"
#include "text/SafeUrl.h"

namespace tessra {
namespace {

constexpr char kConfig[] = R"json({
  "maxBytesPerSecond": 0,
  "accounts": [
    {"name": "acct", "password": "pw", "characters": [{"name": "Alda", "id": 102}]},
    {"name": "corwen", "password": "pw", "characters": [{"name": "Corwen", "id": 301}]}
  ],
  "groups": [{"id": "0A00000001", "name": "General", "members": ["*"]},
             {"id": "0A00000002", "name": "Trade Shopping 1", "members": ["*"]}],
  "buddies": {"Alda": ["Corwen"]}
})json";

QStringList Children(const QTreeWidgetItem& parent) {
  QStringList texts;
  for (int i = 0; i < parent.childCount(); ++i) {
    texts.append(parent.child(i)->text(0));
  }
  return texts;
}

class MainFormChatTest : public test::TChatServerFixture {
protected:
  MainFormChatTest() : TChatServerFixture(kConfig) {}

  // Logs in; done when both public groups are shown.
  void LogIn() {
    TChatServerFixture::LogIn(
        [this] { return Probe(*Form).Chatting().Groups().PublicNode()->childCount() == 2; });
  }

  // Types a line into the input line and presses Enter.
  void Type(const QString& line) {
    TInputEdit* input = Probe(*Form).Input();
    input->setFocus();
    QTest::keyClicks(input, line);
    QTest::keyClick(input, Qt::Key_Return);
  }
};

TEST_F(MainFormChatTest, TellTypedInTheInputLineReachesTheOtherClientAndIsEchoed) {
  LogIn();
  Type(QStringLiteral("/tell Corwen hello"));
  ASSERT_TRUE(Pump([this] { return !Corwen->Tells.isEmpty(); }));
  EXPECT_EQ(Corwen->Tells, QStringList{QStringLiteral("Alda: hello")});
  EXPECT_EQ(CountLines(QStringLiteral("To [Corwen]: hello")), 1)
      << Probe(*Form).ConsoleLines().join('\n').toStdString();
  // The command went into the history and left the line empty.
  EXPECT_TRUE(Probe(*Form).Input()->toPlainText().isEmpty());

  // A plain line goes to the target a query chose.
  Type(QStringLiteral("/query General"));
  Type(QStringLiteral("anyone trading?"));
  ASSERT_TRUE(Pump([this] { return !Corwen->Groups.isEmpty(); }));
  EXPECT_EQ(Corwen->Groups, QStringList{QStringLiteral("Alda: anyone trading?")});
}

TEST_F(MainFormChatTest, EnterWithNoTargetAsksForARecipientAndKeepsTheLineInTheHistory) {
  LogIn();
  ASSERT_EQ(Probe(*Form).Chatting().Target().TargetType(), TTargetType::ttNone);
  Type(QStringLiteral("is anybody there?"));
  EXPECT_EQ(
      CountLines(QStringLiteral("System Message: Please select a recipient for your message")), 1)
      << Probe(*Form).ConsoleLines().join('\n').toStdString();
  // Nothing was sent, yet the line is not lost: Shift+Up brings it back.
  EXPECT_TRUE(Probe(*Form).Input()->toPlainText().isEmpty());
  EXPECT_EQ(Probe(*Form).Input()->History().Lines(),
            QStringList{QStringLiteral("is anybody there?")});
  QCoreApplication::processEvents();
  EXPECT_TRUE(Corwen->Messages.isEmpty());
}

TEST_F(MainFormChatTest, ALineTypedToAPrivateGroupReachesItsMembers) {
  LogIn();
  // Corwen invites Alda to his private group; she says yes.
  Prompt.Answers.push_back(true);
  Corwen->Chat.PrivateGroupInvite("Alda");
  ASSERT_TRUE(Pump([this] { return Corwen->PrivateGroupJoins.contains(QStringLiteral("Alda")); }))
      << Prompt.Messages.join('\n').toStdString();

  // The group is named after its host: the query finds it before the character.
  Type(QStringLiteral("/query Corwen"));
  ASSERT_EQ(Probe(*Form).Chatting().Target().TargetType(), TTargetType::ttPrivate);
  Type(QStringLiteral("meet at the gate"));
  ASSERT_TRUE(Pump([this] { return !Corwen->PrivateGroups.isEmpty(); }));
  EXPECT_EQ(Corwen->PrivateGroups, QStringList{QStringLiteral("Corwen/Alda: meet at the gate")});
  EXPECT_TRUE(Corwen->Tells.isEmpty());
  EXPECT_EQ(CountLines(QStringLiteral("meet at the gate")), 1)
      << Probe(*Form).ConsoleLines().join('\n').toStdString();
}

TEST_F(MainFormChatTest, InputToolsAreDisabledWheneverTheInputLineLosesTheFocus) {
  LogIn();
  TMainForm* form = Form.get();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  const auto enabled = [form] {
    return std::array{Probe(*form).FontColorButton()->isEnabled(),
                      Probe(*form).EmoticonsButton()->isEnabled(),
                      Probe(*form).Actions().AttachAction->isEnabled()};
  };
  Probe(*form).Input()->setFocus(Qt::OtherFocusReason);
  EXPECT_EQ(enabled(), (std::array{true, true, true}));

  // The console takes the keyboard: nothing can go into the input line now.
  Probe(*form).Console()->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(enabled(), (std::array{false, false, false}));

  Probe(*form).Input()->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(enabled(), (std::array{true, true, true}));
  // A drop-down's menu opening keeps them, or the colour could not be chosen.
  QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
  QCoreApplication::sendEvent(Probe(*form).Input(), &popup);
  EXPECT_EQ(enabled(), (std::array{true, true, true}));
}

TEST_F(MainFormChatTest, ClosingTheWindowWhileALookupIsNeverAnsweredEndsTheWaitAndTheProgram) {
  LogIn();
  int lookups = 0;
  Server->OnLookup = [&lookups](const TBytes& name) {
    if (name != "Nobody") {
      return true;
    }
    ++lookups;
    return false;
  };
  bool typed = false;
  QTimer::singleShot(0, Form.get(), [this, &typed] {
    // Sending waits inside for the look-up the server never answers.
    Type(QStringLiteral("/tell Nobody are you there?"));
    typed = true;
  });
  // Meanwhile the user closes the window.
  QTimer closer;
  closer.setInterval(10);
  QObject::connect(&closer, &QTimer::timeout, [this, &lookups, &closer] {
    if (lookups > 0) {
      closer.stop();
      Form->close();
    }
  });
  closer.start();
  QTimer::singleShot(15000, [] { QCoreApplication::exit(2); });
  // The program's own main loop, as the program runs it: closing the last window quits it, and
  // that ends the wait too.
  QElapsedTimer clock;
  clock.start();
  const int result = QCoreApplication::exec();
  EXPECT_EQ(result, 0);
  EXPECT_LT(clock.elapsed(), 10000);
  EXPECT_TRUE(typed);
  EXPECT_EQ(lookups, 1);
  // The tell is dropped, not sent to a made-up id.
  EXPECT_EQ(Probe(*Form).VeyraChat().QueuedPackets(), 0u);
  // The window goes as at the end of the program, with the connection still up.
  Form.reset();
  ASSERT_TRUE(Pump([this] { return Server->LoggedInNames().size() == 1; }));
  EXPECT_TRUE(Corwen->Tells.isEmpty());
}

TEST_F(MainFormChatTest, TreesShowTheBuddyAndTheGroupsAndAReceivedGroupMessageIsShown) {
  LogIn();
  TFriendsTree& friends = Probe(*Form).Chatting().Friends();
  ASSERT_TRUE(Pump([&] { return Children(*friends.OnlineNode()) == QStringList{"Corwen"}; }));
  EXPECT_EQ(friends.OfflineNode()->childCount(), 0);
  EXPECT_EQ(Children(*Probe(*Form).Chatting().Groups().PublicNode()),
            (QStringList{QStringLiteral("General"), QStringLiteral("Trade Shopping 1")}));

  Corwen->Chat.SendGroup2("General", "selling a sword");
  ASSERT_TRUE(Pump([this] { return CountLines(QStringLiteral("selling a sword")) == 1; }));

  // Corwen goes offline: the buddy moves to the other branch.
  Corwen->Chat.Disconnect();
  ASSERT_TRUE(Pump([&] { return Children(*friends.OfflineNode()) == QStringList{"Corwen"}; }));
  EXPECT_EQ(friends.OnlineNode()->childCount(), 0);
}

TEST_F(MainFormChatTest, TheWheelOverTheConsoleScrollsItByOneWheelStep) {
  LogIn();
  TChatConsole& console = *Probe(*Form).Console();
  for (int i = 0; i < 200; ++i) {
    Form->AddSystemLine(QStringLiteral("line %1").arg(i));
  }
  QCoreApplication::processEvents();
  const int start = console.ScrollPosition();
  const QPoint local(20, 20);
  const QPoint global = console.viewport()->mapToGlobal(local);
  QWheelEvent up(local, global, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(console.viewport(), &up);
  EXPECT_EQ(console.ScrollPosition() - start, ConsoleWheelDistance(console.Font().Font))
      << "one step towards older lines, not two";
}

TEST_F(MainFormChatTest, IgnoredCharactersTellsAreDropped) {
  LogIn();
  Type(QStringLiteral("/ignore corwen"));
  TFriendsTree& friends = Probe(*Form).Chatting().Friends();
  EXPECT_EQ(Children(*friends.IgnoringNode()), QStringList{QStringLiteral("Corwen")});
  EXPECT_TRUE(Probe(*Form).Presenter().IsIgnored(QStringLiteral("Corwen")));

  // The window's own handlers still run; the count says when the engine has had the tell.
  TVeyraChat& chat = Probe(*Form).VeyraChat();
  int arrived = 0;
  auto shown = chat.OnPrivateMessage;
  chat.OnPrivateMessage = [&](TVeyraChat& s, const TBytes& n, const TBytes& m, const TBlob* b) {
    ++arrived;
    shown(s, n, m, b);
  };
  Corwen->Chat.SendTell("Alda", "can you hear me");
  ASSERT_TRUE(Pump([&] { return arrived == 1; }));
  EXPECT_EQ(CountLines(QStringLiteral("can you hear me")), 0);

  Type(QStringLiteral("/unignore Corwen"));
  EXPECT_TRUE(friends.IgnoringNode()->childCount() == 0);
  Corwen->Chat.SendTell("Alda", "now you can");
  ASSERT_TRUE(Pump([this] { return CountLines(QStringLiteral("now you can")) == 1; }));
}

TEST_F(MainFormChatTest, AwayModeAnswersATellAndComingBackOffersTheViewer) {
  LogIn();
  TMainActions& a = Probe(*Form).Actions();
  EXPECT_TRUE(a.AwayAction->isEnabled());
  EXPECT_FALSE(a.AwayMessagesAction->isEnabled());
  Type(QStringLiteral("/away  lunch "));
  EXPECT_EQ(Probe(*Form).StatusPanel(0)->text(), QStringLiteral("Alda - Away"));
  EXPECT_EQ(a.AwayAction->text(), QStringLiteral("Set Yourself Back"));

  Corwen->Chat.SendTell("Alda", "are you there");
  ASSERT_TRUE(Pump([this] { return !Corwen->Tells.isEmpty(); }));
  // The reason's quotes travel as entities, like any typed quote.
  EXPECT_EQ(Corwen->Tells, QStringList{QStringLiteral(
                               "Alda: I am away from my keyboard right now, &quot;lunch&quot;, "
                               "your message has been logged.")});
  EXPECT_EQ(CountLines(QStringLiteral("To [Corwen]: I am away from my keyboard right now")), 1);
  EXPECT_TRUE(a.AwayMessagesAction->isEnabled());

  Prompt.Answers = {true};
  a.AwayAction->trigger(); // back: the question, answered Yes, opens the viewer
  EXPECT_EQ(Probe(*Form).StatusPanel(0)->text(), QStringLiteral("Alda"));
  EXPECT_TRUE(Prompt.Messages.last().contains(QStringLiteral("You have 1 new away messages.")));
  TAwayMessagesForm* viewer = Probe(*Form).AwayParts().Viewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->objectName(), QStringLiteral("AwayMessagesForm"));
  ASSERT_EQ(viewer->SenderList()->topLevelItemCount(), 1);
  EXPECT_EQ(viewer->SenderList()->topLevelItem(0)->text(0), QStringLiteral("Corwen"));
  a.AwayMessagesAction->trigger();
  EXPECT_EQ(Form->findChildren<TAwayMessagesForm*>().size(), 1);

  // A character link of the page makes the character the target.
  EXPECT_FALSE(viewer->BeforeNavigate(QStringLiteral("charlink://Corwen")));
  EXPECT_EQ(Probe(*Form).Chatting().Target().TargetName(), QStringLiteral("Corwen"));
}

TEST_F(MainFormChatTest, TheIgnoreListFileIsWrittenAtTheEndAndReadAtTheNextLogin) {
  {
    TFileRegistry registry(Dir.filePath(QStringLiteral("settings.json")));
    registry.Load();
    auto key = registry.OpenKey(kSettingsKey, true);
    key->WriteBool(QStringLiteral("IgnoreList"), true);
    key->WriteInteger(QStringLiteral("IgnoreMode"), 1);
    key->WriteString(QStringLiteral("IgnoreAllFolder"), Dir.path() + QLatin1Char('/'));
  }
  LogIn();
  Type(QStringLiteral("/ignore Corwen"));
  Corwen.reset();
  Form.reset();
  QFile file(Dir.filePath(QStringLiteral("IgnoreList.bin")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // A little-endian count, then Corwen's id.
  EXPECT_EQ(file.readAll(), QByteArray::fromHex("010000002d010000"));
  file.close();

  LogIn();
  ASSERT_TRUE(Pump([this] {
    return Children(*Probe(*Form).Chatting().Friends().IgnoringNode()) == QStringList{"Corwen"};
  }));
  EXPECT_TRUE(Probe(*Form).Presenter().IsIgnored(QStringLiteral("corwen")));
  // The id is no longer kept aside once its name is listed.
  EXPECT_TRUE(Probe(*Form).Chatting().IgnoreList().PendingIds().empty());
}

TEST_F(MainFormChatTest, ADamagedIgnoreListFileIsLeftAsItWasUnlessTheListChanges) {
  {
    TFileRegistry registry(Dir.filePath(QStringLiteral("settings.json")));
    registry.Load();
    auto key = registry.OpenKey(kSettingsKey, true);
    key->WriteBool(QStringLiteral("IgnoreList"), true);
    // Any mode but 0 is the shared file.
    key->WriteInteger(QStringLiteral("IgnoreMode"), 2);
    key->WriteString(QStringLiteral("IgnoreAllFolder"), Dir.path() + QLatin1Char('/'));
  }
  // Two entries announced: Corwen's id, then one cut short.
  const QByteArray damaged = QByteArray::fromHex("020000002d0100000700");
  const QString path = Dir.filePath(QStringLiteral("IgnoreList.bin"));
  const auto writeFile = [&path](const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  };
  const auto readFile = [&path] {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  };
  writeFile(damaged);

  LogIn();
  ASSERT_TRUE(Pump([this] {
    return Children(*Probe(*Form).Chatting().Friends().IgnoringNode()) == QStringList{"Corwen"};
  }));
  EXPECT_EQ(CountLines(QStringLiteral("Ignore list file truncated: 2 entries announced, 1 "
                                      "present; those present are kept")),
            1);
  Corwen.reset();
  Form.reset();
  EXPECT_EQ(readFile(), damaged);

  // The user changes the list: the list is written.
  LogIn();
  ASSERT_TRUE(Pump([this] {
    return Children(*Probe(*Form).Chatting().Friends().IgnoringNode()) == QStringList{"Corwen"};
  }));
  Type(QStringLiteral("/unignore Corwen"));
  Corwen.reset();
  Form.reset();
  EXPECT_EQ(readFile(), QByteArray(4, '\0'));
}

TEST_F(MainFormChatTest, AReceivedTextReferenceBecomesALinkAndOnlySafeAddressesOpen) {
  LogIn();
  const TTextBlob attached(TBytes("the attached notes"));
  Corwen->Chat.SendTell("Alda", "\x11see this\x12", &attached);
  ASSERT_TRUE(Pump([this] { return CountLines(QStringLiteral("see this")) == 1; }));
  QString line;
  for (const QString& each : Probe(*Form).ConsoleLines()) {
    if (each.contains(QStringLiteral("see this"))) {
      line = each;
    }
  }
  const QRegularExpressionMatch link =
      QRegularExpression(QStringLiteral("<a name=\"reflink\" hint=\"Display reference\" "
                                        "params=\"([0-9A-Fa-f]+)\">see this</a>"))
          .match(line);
  ASSERT_TRUE(link.hasMatch()) << line.toStdString();
  EXPECT_EQ(Probe(*Form).Chatting().Blobs().Count(), 1);

  // The link's click shows the reference in the viewer.
  {
    const test::TTempFolderScope temp(Dir.path());
    Probe(*Form).Chatting().Links().ShowReference(link.captured(1));
  }
  auto* viewer = Form->findChild<QTextEdit*>(QStringLiteral("ReferenceViewer"));
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->toPlainText().trimmed(), QStringLiteral("the attached notes"));

  // Addresses from received text reach the desktop only when they are web, mail or news ones.
  QStringList opened;
  Probe(*Form).Chatting().Urls().Opener = [&](const QUrl& url) {
    opened.append(url.toString());
    return true;
  };
  EXPECT_FALSE(Probe(*Form).Chatting().Urls().Open(QStringLiteral("file:///etc/passwd")));
  EXPECT_TRUE(Probe(*Form).Chatting().Urls().Open(QStringLiteral("https://veyra.example/")));
  EXPECT_EQ(opened, QStringList{QStringLiteral("https://veyra.example/")});
  EXPECT_EQ(CountLines(QStringLiteral("Refused to open \"file:///etc/passwd\"")), 1);
}

TEST_F(MainFormChatTest, AReferencePageTellLinkReachesItsTargetWhoseAnswerOpensByItself) {
  LogIn();
  {
    const test::TTempFolderScope temp(Dir.path());
    Probe(*Form).Chatting().Links().ShowTextReference(
        TTextBlob(TBytes("Ask for <a href=\"chatcmd:///tell Corwen !list\">the list</a>")));
  }
  TNewTextRefForm* viewer = Probe(*Form).Chatting().ReferenceViewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_TRUE(viewer->Folder().Path().startsWith(Dir.path()));
  const QString href = QStringLiteral("link://0");
  EXPECT_TRUE(viewer->Browser()->toHtml().contains(href));
  Q_EMIT viewer->Browser()->anchorClicked(QUrl(href));
  ASSERT_TRUE(Pump([this] { return Corwen->Tells.contains(QStringLiteral("Alda: !list")); }))
      << Corwen->Tells.join(u'\n').toStdString();
  EXPECT_EQ(CountLines(QStringLiteral("!list")), 1); // the tell's echo

  Corwen->Chat.SendTell("Alda", "Here: <a href=\"text://Sword, Shield\">my list</a>");
  ASSERT_TRUE(Pump([viewer] {
    return viewer->Browser()->toPlainText().trimmed() == QStringLiteral("Sword, Shield");
  }));
  EXPECT_EQ(viewer->History().Count(), 2);
  EXPECT_EQ(CountLines(QStringLiteral("Here: my list")), 1);
}

} // namespace
} // namespace tessra
