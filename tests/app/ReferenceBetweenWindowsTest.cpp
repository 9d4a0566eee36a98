// Two real main windows, offscreen, against the reference chat server on loopback: what one user
// writes (colours, an attached reference, links) is what the other one's console shows and what a
// click there opens.

#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "app/ChatServerFixture.h"
#include "app/ChatWiring.h"
#include "app/ConsoleText.h"
#include "app/InputLine.h"
#include "app/MainForm.h"
#include "app/MainFormProbe.h"
#include "app/ReferenceAttacher.h"
#include "app/TempFolderScope.h"
#include "console/ChatConsole.h"
#include "console/MessageNode.h"
#include "engine/BlobList.h"
#include "references/AttachForm.h"
#include "references/LinkDispatcher.h"
#include "references/NewTextRefForm.h"
#include "references/ReferenceBrowser.h"
#include "text/SafeUrl.h"

namespace tessra {
namespace {

// Two accounts with one character each, matching the account and character names LogInBoth types
// into the scripted dialogs; both use the password "pw" that LogIn enters.
constexpr char kConfig[] = R"json({
  "maxBytesPerSecond": 0,
  "accounts": [
    {"name": "acct", "password": "pw", "characters": [{"name": "Alda", "id": 102}]},
    {"name": "corwen", "password": "pw", "characters": [{"name": "Corwen", "id": 301}]}
  ],
  "groups": [{"id": "0A00000001", "name": "General", "members": ["*"]}]
})json";

// The colours the input line and the reference are written in; the console mark-up is expected to
// show them as #FF0000 and #00FF00, and the viewer's HTML in lower case.
const QColor kRed(0xFF, 0, 0);
const QColor kGreen(0, 0xFF, 0);

// One user: a settings file of its own, its questions answered by a script, its window.
struct TUser {
  // Writes the settings file before any window reads it: a startup option of 0 and a dimension
  // named "Local" pointing at loopback and the server's port, which LogIn later picks by name in
  // the login dialog.
  TUser(const QString& folder, quint16 port)
      : StorePath(folder + QStringLiteral("/settings.json")) {
    TFileRegistry registry(StorePath);
    // Loads the file first so the keys below are opened on the registry's contents rather than on
    // an unloaded one.
    registry.Load();
    registry.OpenKey(kSettingsKey, true)->WriteInteger(QStringLiteral("OnStartup"), 0);
    auto local = registry.OpenKey(kDimensionsKey + QStringLiteral("\\Local"), true);
    local->WriteString(QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    local->WriteInteger(QStringLiteral("Port"), port);
  }

  QString StorePath;
  // Answers the window's dialogs in the order LogIn pushes them.
  TScriptedPrompt Prompt;
  // Empty until LogIn makes the window; Pump skips users without one.
  std::unique_ptr<TMainForm> Form;
};

class ReferenceBetweenWindowsTest : public ::testing::Test {
protected:
  ReferenceBetweenWindowsTest() {
    // Listening on port 0 takes a free port, which ServerPort reads back for both users' settings.
    Server = std::make_unique<TChatServer>(ParseServerConfig(QByteArray(kConfig)),
                                           TBigInt::FromHex("0123456789abcdef0fedcba987654321"));
    EXPECT_TRUE(Server->Listen(QHostAddress::LocalHost, 0)) << Server->ErrorString().toStdString();
    // Each user gets its own folder so the two settings files never collide.
    EXPECT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("alda")));
    EXPECT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("corwen")));
    Alda = std::make_unique<TUser>(Dir.filePath(QStringLiteral("alda")), Server->ServerPort());
    Corwen = std::make_unique<TUser>(Dir.filePath(QStringLiteral("corwen")), Server->ServerPort());
  }

  // Destroys both windows while the server is still up, and all of them before the temporary
  // folder holding their settings is removed with Dir.
  ~ReferenceBetweenWindowsTest() override {
    Alda.reset();
    Corwen.reset();
    Server.reset();
  }

  // Waits until the condition holds or the timeout ends, calling TimerEvent on each logged-in
  // window's chat between checks; returns what WaitUntil returns.
  bool Pump(const std::function<bool()>& condition, int timeoutMs = 10000) {
    return test::WaitUntil(condition, timeoutMs, [this] {
      for (TUser* user : {Alda.get(), Corwen.get()}) {
        // The Form check matters while Alda logs in, when Corwen has no window yet.
        if (user->Form && Probe(*user->Form).VeyraChat().State() == TChatState::csLoggedIn) {
          Probe(*user->Form).VeyraChat().TimerEvent();
        }
      }
    });
  }

  // Both dialog answers are queued before Connect is triggered, since connecting shows the login
  // dialog and then the character selection, in that order.
  void LogIn(TUser& user, const QString& account, const QString& character) {
    user.Form = std::make_unique<TMainForm>(
        test::MainFormOptions(user.StorePath, user.Prompt, Server->ServerKeyHex()));
    user.Form->resize(900, 500);
    user.Form->show();
    user.Form->FormActivate();
    // The index comes from the window's own dimension list, built from the settings TUser wrote.
    const int index =
        Probe(*user.Form).VeyraChat().DimensionList().IndexOfName(QStringLiteral("Local"));
    user.Prompt.Dialogs.push_back([index, account](QDialog& dialog) {
      auto& login = dynamic_cast<TLoginForm&>(dialog);
      login.UserNameBox()->setEditText(account);
      login.PasswordEdit()->setText(QStringLiteral("pw"));
      login.DimensionBox()->setCurrentIndex(index);
      login.accept();
    });
    user.Prompt.Dialogs.push_back([character](QDialog& dialog) {
      auto& select = dynamic_cast<TCharSelForm&>(dialog);
      select.CharacterBox()->setEditText(character);
      select.accept();
    });
    // Connecting runs the two queued answers; the Pump below waits for the logged-in state.
    Probe(*user.Form).Actions().ConnectAction->trigger();
    TMainForm* form = user.Form.get();
    ASSERT_TRUE(
        Pump([form] { return Probe(*form).VeyraChat().State() == TChatState::csLoggedIn; }));
  }

  void LogInBoth() {
    LogIn(*Alda, QStringLiteral("acct"), QStringLiteral("Alda"));
    LogIn(*Corwen, QStringLiteral("corwen"), QStringLiteral("Corwen"));
  }

  // Appends text in a colour (none: the default colour) at the end of a rich text editor.
  static void Write(QTextEdit& edit, const QString& text, const QColor& color = QColor()) {
    // Passing a format on every insert, an empty one when no colour is given, keeps a previous
    // run's colour from carrying into the next run.
    QTextCursor cursor(edit.document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    if (color.isValid()) {
      format.setForeground(color);
    }
    cursor.insertText(text, format);
    // Leaves the editor's cursor at the end, where Attach places the reference and later writes
    // continue.
    edit.setTextCursor(cursor);
  }

  // Alda attaches the reference written by `write` at the end of her input line.
  void Attach(const std::function<void(QTextEdit&)>& write) {
    // The input line is focused first so the attachment goes into it rather than elsewhere.
    TReferenceAttacher& attacher = Probe(*Alda->Form).Chatting().Attachments();
    Probe(*Alda->Form).Input()->setFocus();
    attacher.AttachActionExecute();
    TAttachForm* dialog = attacher.AttachForm();
    ASSERT_NE(dialog, nullptr);
    write(*dialog->RefEdit());
    dialog->OkButton()->click();
    // Processes pending deferred deletions now, so anything the closed dialog queued with
    // deleteLater is gone before the test goes on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The plain text of a console line: its text elements with their spaces.

  // The newest console line of the window holding the fragment in its plain text.
  static const TMessageNode* LineWith(const TMainForm& form, const QString& fragment) {
    // Walks from the newest line through Older, so the first match is the newest line holding the
    // fragment; null when none does.
    for (const TMessageNode* line = Probe(form).Console()->Newest(); line != nullptr;
         line = line->Older) {
      if (test::ShownText(*line).contains(fragment)) {
        return line;
      }
    }
    return nullptr;
  }

  // Every link of a console line and the text it shows.
  static QList<std::pair<TNodeLink, QString>> Links(const TMessageNode& line) {
    // Text and space elements between a link start and its end make up the link's text; other
    // element kinds, such as pictures, are skipped.
    QList<std::pair<TNodeLink, QString>> links;
    bool inLink = false;
    for (const TNodeElement& e : line.Elements()) {
      if (e.Kind == ekLinkStart) {
        links.append({line.Link(e), QString()});
        inLink = true;
      } else if (e.Kind == ekLinkEnd) {
        inLink = false;
      } else if (inLink && e.Kind == ekText) {
        links.back().second += line.ElementText(e);
      } else if (inLink && e.Kind == ekSpace) {
        links.back().second += QLatin1Char(' ');
      }
    }
    return links;
  }

  QTemporaryDir Dir;
  std::unique_ptr<TChatServer> Server;
  std::unique_ptr<TUser> Alda;
  std::unique_ptr<TUser> Corwen;
};

TEST_F(ReferenceBetweenWindowsTest, AMultiColouredReferenceReadsTheSameInTheReceivingWindow) {
  LogInBoth();
  TMainForm& alda = *Alda->Form;
  TMainForm& corwen = *Corwen->Form;
  // Makes the message a tell to Corwen, which Alda's echo shows as "To [Corwen]: ".
  Probe(alda).Chatting().Target().QueryChar(QStringLiteral("Corwen"));

  TInputEdit& input = *Probe(alda).Input();
  // Plain and coloured runs, then the reference attached at the end, then more plain text.
  Write(input, QStringLiteral("Look: "));
  Write(input, QStringLiteral("red words"), kRed);
  Write(input, QStringLiteral(" and "));
  Write(input, QStringLiteral("green"), kGreen);
  Write(input, QStringLiteral(" at "));
  // The reference's own text: a first line, coloured runs and an item link.
  Attach([](QTextEdit& edit) {
    Write(edit, QStringLiteral("Alda's notes\n"));
    Write(edit, QStringLiteral("QL 300"), kRed);
    Write(edit, QStringLiteral(" plain "));
    Write(edit, QStringLiteral("<a href=\"itemref://1/2/300\">Bob's Hilt</a>"));
    Write(edit, QStringLiteral(" green"), kGreen);
    Write(edit, QStringLiteral(" end"));
  });
  Write(input, QStringLiteral(" now, it's done"));
  QTest::keyClick(&input, Qt::Key_Return);

  // In the console the reference shows only as its first line, "Alda's notes".
  const QString written =
      QStringLiteral("Look: red words and green at Alda's notes now, it's done");
  // Only Corwen's line is waited for; Alda's echo is looked up afterwards.
  ASSERT_TRUE(Pump([&] { return LineWith(corwen, QStringLiteral("it's done")) != nullptr; }));
  const TMessageNode* echo = LineWith(alda, QStringLiteral("it's done"));
  const TMessageNode* shown = LineWith(corwen, QStringLiteral("it's done"));
  ASSERT_NE(echo, nullptr);
  ASSERT_NE(shown, nullptr);

  // The receiver reads what the sender wrote, as the sender's own echo shows it.
  EXPECT_TRUE(test::ShownText(*echo).endsWith(QStringLiteral("To [Corwen]: ") + written))
      << test::ShownText(*echo).toStdString();
  EXPECT_TRUE(test::ShownText(*shown).endsWith(QStringLiteral("Alda: ") + written))
      << test::ShownText(*shown).toStdString();
  // In the same colours: the message mark-up after the sender's name is the same on both sides
  // but for the key of the reference.
  const auto message = [](const QStringList& lines, const QString& after) {
    static const QRegularExpression key(QStringLiteral("params=\"[0-9A-F]{32}\""));
    for (QString line : lines) {
      const qsizetype at = line.indexOf(after);
      if (line.contains(QStringLiteral("it's done")) && at >= 0) {
        return line.sliced(at + after.size()).replace(key, QStringLiteral("params=\"KEY\""));
      }
    }
    return QString();
  };
  // The two sides end the name link differently: Alda's echo as "</a>]: " after "To [Corwen",
  // Corwen's as "</a>: " after "Alda".
  const QString sent = message(Probe(alda).ConsoleLines(), QStringLiteral("</a>]: "));
  EXPECT_EQ(
      sent.toStdString(),
      "Look: <font color=\"#FF0000\">red words</font> and <font color=\"#00FF00\">green</font>"
      " at <a name=\"reflink\" hint=\"Display reference\" params=\"KEY\">Alda's notes</a> "
      "now, it's done</font></font>");
  EXPECT_EQ(message(Probe(corwen).ConsoleLines(), QStringLiteral("</a>: ")), sent);

  // Two links: the sender's name and the reference, which holds the reference as written.
  const auto links = Links(*shown);
  // Exactly two links: the sender's name first, then the reference.
  ASSERT_EQ(links.size(), 2);
  EXPECT_EQ(links[0].first.Name, QStringLiteral("charlink"));
  EXPECT_EQ(links[1].first.Name, QStringLiteral("reflink"));
  EXPECT_EQ(links[1].second, QStringLiteral("Alda's notes"));
  // The reference link's Params is the key of the blob in Corwen's blob list; the cast requires a
  // text blob.
  const auto* blob =
      dynamic_cast<const TTextBlob*>(Probe(corwen).Chatting().Blobs().Find(links[1].first.Params));
  ASSERT_NE(blob, nullptr);
  // The stored text keeps the item link as written, with control characters around the coloured
  // runs.
  EXPECT_EQ(test::PeerText(blob->Text),
            QStringLiteral("Alda's notes\n\x10\x0cQL 300\x12 plain <a href=\"itemref://1/2/300\">"
                           "Bob's Hilt</a>\x10") +
                QChar(0) + QStringLiteral(" green\x12 end"));

  // Its click shows the reference with its colours and a working item link.
  {
    // Keeps the viewer's pages folder inside the test's folder while ShowReference makes the
    // viewer; the scope ends right after the call.
    const test::TTempFolderScope temp(Dir.path());
    Probe(corwen).Chatting().Links().ShowReference(links[1].first.Params);
  }
  TNewTextRefForm* viewer = Probe(corwen).Chatting().ReferenceViewer();
  ASSERT_NE(viewer, nullptr);
  const QString html = viewer->Browser()->toHtml();
  // The item link shows by its text, "Bob's Hilt".
  EXPECT_EQ(viewer->Browser()->toPlainText().trimmed(),
            QStringLiteral("Alda's notes\nQL 300 plain Bob's Hilt green end"));
  EXPECT_TRUE(html.contains(QStringLiteral("#ff0000")) && html.contains(QStringLiteral("#00ff00")))
      << html.toStdString();
  QList<QUrl> opened;
  // Records each URL instead of opening it and reports success.
  Probe(corwen).Chatting().Urls().Opener = [&](const QUrl& url) {
    opened.append(url);
    return true;
  };
  Q_EMIT viewer->Browser()->anchorClicked(QUrl(QStringLiteral("link://0")));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].toString(), QLatin1String(TLinkDispatcher::kFirstItemSite) +
                                      QStringLiteral("/showitem.asp?LowID=1&HiID=2&QL=300"));

  // The screenshot lands in the test's folder and is removed with it, unless an environment
  // variable names a path to copy it to, replacing any file there.
  const QString shot = QDir(Dir.path()).filePath(QStringLiteral("receiver-console.png"));
  EXPECT_TRUE(Probe(corwen).Console()->grab().save(shot));
  if (const QByteArray copy = qgetenv("TESSRA_REFERENCE_SCREENSHOT"); !copy.isEmpty()) {
    QFile::remove(QString::fromLocal8Bit(copy));
    QFile::copy(shot, QString::fromLocal8Bit(copy));
  }
}

} // namespace
} // namespace tessra
