// The main window's console against the reference chat server on loopback: how the window sets
// it up, what received text looks like in it and in the log files, and how the wheel scrolls it.

#include <memory>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "app/ChatServerFixture.h"
#include "app/ConsoleText.h"
#include "app/MainForm.h"
#include "app/MainFormProbe.h"
#include "app/PopupMenus.h"
#include "console/ChatConsole.h"
#include "engine/VeyraBlob.h"
#include "engine/VeyraChatPacket.h"
#include "settings/FileRegistry.h"
#include "settings/SettingsStore.h"

namespace tessra {
namespace {

// Every test builds the window with settings written into the store first. Logging is on, into a
// "logs" folder under the test directory, and sounds are on. Mallory is a name the server knows
// without an account, so only the server's scripted tell can speak as him. The helpers find
// console lines by their shown text, from the newest line back, and wait for them while pumping
// events. Wheel sends synthetic wheel events straight to the console's viewport.
constexpr char kConfig[] = R"json({
  "maxBytesPerSecond": 0,
  "accounts": [
    {"name": "acct", "password": "pw", "characters": [{"name": "Alda", "id": 102}]},
    {"name": "corwen", "password": "pw", "characters": [{"name": "Corwen", "id": 301}]}
  ],
  "knownNames": [{"name": "Mallory", "id": 666}],
  "groups": [{"id": "0A00000001", "name": "General", "members": ["*"]}],
  "buddies": {"Alda": ["Corwen"]}
})json";

// A file that cannot be opened reads as empty, so a missing log fails the later contains checks
// instead of throwing.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MainFormConsoleTest : public test::TChatServerFixture {
protected:
  // This runs before any LogIn, so the window reads these values when it is built.
  MainFormConsoleTest() : TChatServerFixture(kConfig) {
    TFileRegistry registry(StorePath());
    registry.Load();
    auto key = registry.OpenKey(kSettingsKey, true);
    key->WriteBool(QStringLiteral("Logging"), true);
    key->WriteString(QStringLiteral("LoggingFolder"), LogFolder());
    key->WriteBool(QStringLiteral("PlaySounds"), true);
  }

  // Ends with a separator; Log joins a file name under this folder.
  QString LogFolder() const { return Dir.filePath(QStringLiteral("logs")) + QDir::separator(); }
  QByteArray Log(const char* name) const {
    return ReadFile(QDir(LogFolder()).filePath(QString::fromLatin1(name)));
  }

  TChatConsole& Console() const { return *Probe(*Form).Console(); }

  // The newest console line whose shown text holds the fragment.
  TMessageNode* LineWith(const QString& fragment) const {
    // Walks from Newest through Older, so the first match is the newest line; nullptr when no line
    // matches.
    for (TMessageNode* line = Console().Newest(); line != nullptr; line = line->Older) {
      if (test::ShownText(*line).contains(fragment)) {
        return line;
      }
    }
    return nullptr;
  }
  TMessageNode* WaitForLine(const QString& fragment) {
    TMessageNode* found = nullptr;
    // The assignment inside the predicate keeps the match from the last poll. On a timeout the
    // expectation fails with the fragment's first 80 characters, and nullptr is returned.
    EXPECT_TRUE(Pump([&] { return (found = LineWith(fragment)) != nullptr; }))
        << fragment.left(80).toStdString();
    return found;
  }

  void Wheel(int delta) {
    const QPoint local(20, 20);
    // Always at viewport point (20, 20), with no pixel delta. A positive vertical angle delta
    // turns towards older lines; 120 is one notch.
    QWheelEvent event(local, Console().viewport()->mapToGlobal(local), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Console().viewport(), &event);
  }
};

TEST_F(MainFormConsoleTest, TheWindowSetsUpItsConsoleForChat) {
  LogIn();
  const TChatConsole& console = Console();
  EXPECT_EQ(console.Edge(), etNone);
  EXPECT_EQ(console.frameStyle() & QFrame::Shape_Mask, QFrame::NoFrame);
  EXPECT_EQ(console.IndentType(), itNone);
  EXPECT_EQ(console.IndentAmount(), 0);
  EXPECT_EQ(console.TimestampFormat(), QStringLiteral("[hh:mm:ss]"));
  EXPECT_FALSE(console.TimestampVisible());
  EXPECT_FALSE(console.TimestampEmptyLines());
  EXPECT_EQ(console.Whitespace(), cwsLeave);
  EXPECT_EQ(console.PreFont().Font.family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(console.PreFont().Font.pointSize(), 8);
  EXPECT_EQ(console.Options(), kAllConsoleOptions);
  EXPECT_EQ(console.BlinkInterval(), 500);
  EXPECT_EQ(console.Limit(), 500);
  EXPECT_EQ(console.LeftMargin(), 2);
  EXPECT_EQ(console.RightMargin(), 2);
  ASSERT_NE(console.ImageList(), nullptr);
  EXPECT_EQ(console.ImageList()->Size(), QSize(19, 19));
}

TEST_F(MainFormConsoleTest, RunsOfSpacesInAReceivedTellSurvive) {
  LogIn();
  Corwen->Chat.SendTell("Alda", "Name    Level\nAlda       12");
  TMessageNode* line = WaitForLine(QStringLiteral("Name "));
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(test::ShownText(*line).contains(QStringLiteral("Name    Level")))
      << test::ShownText(*line).toStdString();
  EXPECT_TRUE(test::ShownText(*line).contains(QStringLiteral("Alda       12")));
}

TEST_F(MainFormConsoleTest, SmallWheelTurnsAddUpToWholeSteps) {
  LogIn();
  for (int i = 0; i < 200; ++i) {
    Form->AddSystemLine(QStringLiteral("line %1").arg(i));
  }
  QCoreApplication::processEvents();
  // The scroll distance the console gives one full notch for its current font.
  const int step = ConsoleWheelDistance(Console().Font().Font);
  const int start = Console().ScrollPosition();

  // A whole notch is one step, as before.
  Wheel(120);
  EXPECT_EQ(Console().ScrollPosition() - start, step);
  // A touchpad's eight small turns make one step too, moving a little with each.
  int last = Console().ScrollPosition();
  // Eight turns of 15 add up to 120, one notch. Each turn may move the view no further than a
  // quarter step and never back.
  for (int i = 0; i < 8; ++i) {
    Wheel(15);
    EXPECT_GE(Console().ScrollPosition(), last);
    EXPECT_LE(Console().ScrollPosition() - last, step / 4);
    last = Console().ScrollPosition();
  }
  // Two whole notches so far: the one of 120 and the eight small ones.
  EXPECT_EQ(Console().ScrollPosition() - start, 2 * step);
  // Back down: forty turns of 3 units are one step as well.
  for (int i = 0; i < 40; ++i) {
    Wheel(-3);
  }
  EXPECT_EQ(Console().ScrollPosition() - start, step);
}

// The widths of the rows a line is laid out in: every row keeps within the usable width.
void ExpectRowsWithinTheConsole(TChatConsole& console, TMessageNode& line) {
  // Gives one row index per element; a negative index means the element was not placed in a row.
  const std::vector<int> rows = console.ElementRows(line);
  const auto& elements = line.Elements();
  std::vector<long long> right;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const int row = rows[i];
    // Only text and space elements add width; link markers and other kinds are skipped.
    if (row < 0 || (elements[i].Kind != ekText && elements[i].Kind != ekSpace)) {
      continue;
    }
    if (right.size() <= std::size_t(row)) {
      // New rows start at the left margin, so each sum is the row's right edge rather than its
      // bare width.
      right.resize(std::size_t(row) + 1, console.LeftMargin());
    }
    right[std::size_t(row)] += elements[i].Width;
  }
  // A 32000-character word or a 20019-character address must give at least 11 rows.
  ASSERT_GT(right.size(), 10u) << "the long word breaks across many rows";
  for (std::size_t row = 0; row < right.size(); ++row) {
    EXPECT_LE(right[row], console.UsableWidth()) << "row " << row;
  }
}

TEST_F(MainFormConsoleTest, AHugeWordOrAddressBreaksAcrossRowsWithTrueWidths) {
  LogIn();
  const QByteArray word(32000, 'W');
  const QByteArray address = "http://example.com/" + QByteArray(20000, 'a');
  Corwen->Chat.SendTell("Alda", "start " + word.toStdString());
  Corwen->Chat.SendTell("Alda", address.toStdString());
  TMessageNode* wordLine = WaitForLine(QStringLiteral("start WWW"));
  TMessageNode* addressLine = WaitForLine(QStringLiteral("http://example.com/aaa"));
  ASSERT_TRUE(wordLine != nullptr && addressLine != nullptr);
  // The repaint lays the lines out so that element widths and rows are set before they are read.
  Console().viewport()->repaint();

  // The word is drawn at its own width: the widths of its pieces add up to the whole word's.
  const QFontMetrics metrics(Console().Font().Font.resolve(Console().viewport()->font()),
                             Console().viewport());
  long long sum = 0;
  for (const TNodeElement& element : wordLine->Elements()) {
    if (element.Kind == ekText && wordLine->ElementText(element).startsWith(u'W')) {
      sum += element.Width;
    }
  }
  const long long whole = metrics.horizontalAdvance(QString::fromLatin1(word));
  // The pieces may differ from the whole word's advance by at most 1%, allowing for rounding at
  // each break.
  EXPECT_NEAR(double(sum), double(whole), whole / 100.0);

  ExpectRowsWithinTheConsole(Console(), *wordLine);
  ExpectRowsWithinTheConsole(Console(), *addressLine);
  // The address stays one link to the whole address.
  int links = 0;
  for (const TNodeElement& element : addressLine->Elements()) {
    // Only link starts named "URL" count. Exactly one must exist, and its parameters must hold the
    // full address, not one row's piece.
    if (element.Kind == ekLinkStart && addressLine->Link(element).Name == QStringLiteral("URL")) {
      ++links;
      EXPECT_EQ(addressLine->Link(element).Params, QString::fromLatin1(address));
    }
  }
  EXPECT_EQ(links, 1);
}

TEST_F(MainFormConsoleTest, ControlCharactersAreShownAndLoggedEscaped) {
  LogIn();
  // The explicit length of 5 keeps the NUL inside "sh\0ut"; without it the file name would stop at
  // "sh".
  const TVoiceBlob voice("human", "female", "", TBytes("sh\0ut", 5));
  // 19 bytes, counted by hand: "bell" and BEL are 5, " nul" and NUL bring it to 10, " esc" and ESC
  // to 15, " end" to 19.
  const TBytes message("bell\x07 nul\0 esc\x1B end", 19);
  // The server sends the tell as Mallory, with the voice blob encoded for a private message; the
  // call reports whether it was sent.
  ASSERT_TRUE(Server->ScriptedTell("Mallory", "Alda", message, voice.Encode(opMessagePrivate)));
  TMessageNode* tell = WaitForLine(QStringLiteral("Mallory"));
  TMessageNode* sound = WaitForLine(QStringLiteral("Sound file"));
  ASSERT_TRUE(tell != nullptr && sound != nullptr);
  // Each control byte appears as a backslash, x and two upper-case hex digits, so NUL shows as
  // \x00.
  EXPECT_TRUE(test::ShownText(*tell).endsWith(QStringLiteral("bell\\x07 nul\\x00 esc\\x1B end")))
      << test::ShownText(*tell).toStdString();
  EXPECT_TRUE(test::ShownText(*sound).contains(QStringLiteral("sh\\x00ut_01.wav")))
      << test::ShownText(*sound).toStdString();

  // The tell goes to private.log; the voice file's failure goes to errors.log.
  const QByteArray privateLog = Log("private.log");
  const QByteArray errorsLog = Log("errors.log");
  EXPECT_TRUE(privateLog.contains("Mallory: bell\\x07 nul\\x00 esc\\x1B end\r\n"))
      << privateLog.toStdString();
  EXPECT_TRUE(errorsLog.contains("sh\\x00ut_01.wav\" not found.\r\n")) << errorsLog.toStdString();
  // Every byte of both logs must be printable or part of the CR LF line ends.
  for (const QByteArray& log : {privateLog, errorsLog}) {
    for (const char c : log) {
      EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\r' || c == '\n')
          << "raw control character " << int(c);
    }
  }
}

TEST_F(MainFormConsoleTest, TellsArrivingWhileTheWindowIsInactiveStartBelowOneMarker) {
  LogIn();
  TChatConsole& console = Console();
  // The events go straight to the form, so activation is simulated without the window system
  // changing focus.
  const auto deliver = [this](QEvent::Type type) {
    QEvent event(type);
    QCoreApplication::sendEvent(Form.get(), &event);
  };
  const auto tell = [this](const char* text) {
    Corwen->Chat.SendTell("Alda", text);
    return WaitForLine(QString::fromLatin1(text));
  };
  ASSERT_NE(tell("read before leaving"), nullptr);
  EXPECT_EQ(console.MarkerLine(), nullptr);

  deliver(QEvent::WindowDeactivate);
  TMessageNode* firstNew = tell("first new");
  ASSERT_NE(firstNew, nullptr);
  ASSERT_NE(tell("second new"), nullptr);
  // The marker stays on the first line that arrived while inactive, not on the later one.
  EXPECT_EQ(console.MarkerLine(), firstNew);

  // Back and away again: the marker moves to what arrives next, one at a time.
  deliver(QEvent::WindowActivate);
  ASSERT_NE(tell("seen as it came"), nullptr);
  // A line that arrives while active leaves the marker where it was.
  EXPECT_EQ(console.MarkerLine(), firstNew);
  deliver(QEvent::WindowDeactivate);
  TMessageNode* newer = tell("newer still");
  ASSERT_NE(newer, nullptr);
  // A new inactive spell moves the marker to its own first arrival.
  EXPECT_EQ(console.MarkerLine(), newer);

  // Back before anything arrived: nothing new to mark.
  deliver(QEvent::WindowActivate);
  // With the marker cleared, an inactive spell with no arrivals leaves nothing to mark once the
  // window is active again.
  console.ClearMarker();
  deliver(QEvent::WindowDeactivate);
  deliver(QEvent::WindowActivate);
  ASSERT_NE(tell("while looking"), nullptr);
  EXPECT_EQ(console.MarkerLine(), nullptr);

  deliver(QEvent::WindowDeactivate);
  ASSERT_NE(tell("marked again"), nullptr);
  ASSERT_NE(console.MarkerLine(), nullptr);
  // Escape in the input line empties it and leaves the marker; in the console it clears it.
  Form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  TInputEdit* input = Probe(*Form).Input();
  input->setFocus();
  // Escape here empties the input line but must not touch the marker.
  QTest::keyClick(input, Qt::Key_Escape);
  EXPECT_NE(console.MarkerLine(), nullptr);
  console.setFocus();
  ASSERT_TRUE(console.hasFocus());
  QTest::keyClick(&console, Qt::Key_Escape);
  EXPECT_EQ(console.MarkerLine(), nullptr);
}

} // namespace
} // namespace tessra
