// Messages crafted by another player, through the real presentation path: the presenter with the
// shared transforms and the reference parsers, the chat console, and the console's link opener
// and mouse-up handler as the main window wires them. Whatever a player writes, a click opens
// nothing but a web address, and the line it is on keeps the sender's name link and its end.

#include <memory>
#include <vector>

#include <QFontMetrics>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "app/ConsoleText.h"
#include "app/PresenterFixture.h"
#include "common/TickSource.h"
#include "console/ChatConsole.h"
#include "engine/BlobList.h"
#include "engine/VeyraBlob.h"
#include "references/LinkDispatcher.h"
#include "references/ReferenceRequest.h"
#include "references/References.h"
#include "text/ChatTextCodec.h"
#include "text/ColorCodes.h"
#include "text/SafeUrl.h"
#include "text/TextTransforms.h"

namespace tessra::testing {
namespace {

// Every tell is presented as coming from this name, and each test expects the line's first link to
// carry it.
const QString kSender = QStringLiteral("Mallory");

class HostilePlayerTest : public ::testing::Test {
protected:
  // Members are built in their declaration order, which puts each one after the objects it is
  // constructed from; the presenter's console callback writes into Console, which exists only from
  // SetUp on.
  HostilePlayerTest()
      : Request(Ticks), Refs(Blobs, Request), Dispatcher(Blobs, Urls),
        Presenter(
            Transforms(), [this](const QString& m, bool p) { AddToConsole(m, p); }, Log, Panel) {
    // Clock and Locale are set here, before any tell is presented.
    Presenter.Clock = FixedTime;
    Presenter.Locale = EnglishLocale();
  }

  void SetUp() override {
    Console = std::make_unique<TChatConsole>();
    // A fixed font and a very wide window keep the layout the same on each run and make long lines
    // wrap less, so more links fall in the first row, the only one ClickEveryLink reaches.
    Console->SetEdge(etNone);
    TChatFont font{QFont(QStringLiteral("DejaVu Sans"), 10), QColor(0, 0, 0)};
    Console->SetFont(font);
    Console->SetColor(QColor(255, 255, 255));
    Console->resize(6000, 400);
    Console->show();
    // Clicks and element widths need a real window geometry, so the test waits until the console
    // is shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Console.get()));
    // Wired as the main window wires them.
    Urls.Opener = [this](const QUrl& url) {
      Opened.push_back(url);
      return true;
    };
    Urls.OnRefused = [this](TSafeUrl*, const QString& line) { Refused.push_back(line); };
    // Every address the console opens goes through Urls.Open, so the checks under test lie between
    // a click and Opened.
    Console->SetUrlOpener([this](const QUrl& url) { return Urls.Open(url); });
    // On mouse up the dispatcher gets the console's link information at that moment, the link the
    // last move left under the pointer.
    Console->OnMouseUp = [this](TChatConsole*, Qt::MouseButton button,
                                Qt::KeyboardModifiers modifiers, int x, int y) {
      Dispatcher.MouseUp(button, modifiers, x, y, Console->LinkInformation());
    };
    // Actions are recorded as "query", "reference" and "box" followed by the text, the strings the
    // tests compare.
    Dispatcher.Actions.QueryChar = [this](const QString& n) { Actions.push_back("query " + n); };
    Dispatcher.Actions.ShowReference = [this](const QString& t) {
      Actions.push_back("reference " + t);
    };
    Dispatcher.Actions.ShowMessage = [this](const QString& t) { Actions.push_back("box " + t); };
    QCoreApplication::processEvents();
  }

  // Gives the presenter the shared transforms; ReplaceLiterals runs with default settings and with
  // the fixture's Refs, which are built on the fixture's Blobs.
  TChatTextTransforms Transforms() {
    TChatTextTransforms t;
    t.DecodeChatText = [](QByteArrayView b) { return DecodeChatText(b); };
    t.EncodeChatText = [](const QString& s) { return EncodeChatText(s); };
    t.ReplaceLiterals = [this](QByteArrayView b, const TBlob* blob,
                               const std::optional<QColor>& c) {
      return ReplaceLiterals(b, blob, c, TReplaceLiteralsSettings{}, &Refs);
    };
    t.StripColorCodes = [](const QString& s) { return StripColorCodes(s); };
    t.ColorToHex = [](const QColor& c) { return ColorToHex(c); };
    return t;
  }

  // As the main window's console: a line the console cannot take throws out of the presenter.
  void AddToConsole(const QString& markup, bool parseUrls) {
    Console->AddLine(markup, nullptr, parseUrls);
  }

  // The tell's console line; what would reach the main window's error handler is kept.
  TMessageNode* Tell(const QByteArray& message, const TBlob* blob = nullptr) {
    // The line count before and after tells whether the tell added a line.
    const int before = Console->LineCount();
    try {
      // An exception is kept in Errors instead of failing the test, so each case can report the
      // message.
      Presenter.VeyraChatPrivateMessage(Engine, kSender.toStdString(), message.toStdString(), blob);
    } catch (const std::exception& e) {
      Errors.push_back(QString::fromUtf8(e.what()));
    }
    // A tell that added no line returns nullptr, which every test asserts against.
    return Console->LineCount() > before ? Console->Newest() : nullptr;
  }

  // Links come back in element order, so the first one is the sender's name link when the line
  // starts with it.
  static std::vector<TNodeLink> LinksOf(const TMessageNode& line) {
    std::vector<TNodeLink> links;
    for (const TNodeElement& e : line.Elements()) {
      if (e.Kind == ekLinkStart) {
        links.push_back(line.Link(e));
      }
    }
    return links;
  }
  int LineTop(const TMessageNode* wanted) const {
    int y = Console->viewport()->height() + Console->CurrentOffset();
    for (const TMessageNode* line = Console->Newest(); line != nullptr; line = line->Older) {
      y -= line->Height;
      if (line == wanted) {
        return y;
      }
    }
    return -1;
  }
  // The console updates its hover link only on a mouse move, so every click is preceded by one.
  void Move(QPoint point) {
    QMouseEvent move(QEvent::MouseMove, QPointF(point),
                     QPointF(Console->viewport()->mapToGlobal(point)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(Console->viewport(), &move);
  }

  // Left-clicks every link of the line's first row, as the user would. Returns how many links
  // were clicked.
  int ClickEveryLink(TMessageNode* line) {
    // Repaints first so the rows and widths the walk below reads match what is on screen.
    Console->viewport()->repaint();
    const std::vector<int> rows = Console->ElementRows(*line);
    const auto& elements = line->Elements();
    int clicked = 0;
    int x = Console->LeftMargin();
    bool inLink = false;
    for (size_t i = 0; i < elements.size(); ++i) {
      // Stops at the first element of the second row; x is only tracked along the first.
      if (rows[i] > 0) {
        break;
      }
      if (elements[i].Kind == ekLinkStart) {
        inLink = true;
      } else if (elements[i].Kind == ekLinkEnd) {
        inLink = false;
      } else if (inLink && elements[i].Kind == ekText && elements[i].Width > 2) {
        const QPoint point(x + 1, LineTop(line) + 4);
        Move(point);
        EXPECT_TRUE(Console->LinkInformation().Valid) << i;
        QTest::mouseClick(Console->viewport(), Qt::LeftButton, {}, point);
        // Moving away from the line clears the hover link before the next link is clicked.
        Move(QPoint(5, 1));
        ++clicked;
        inLink = false; // one click per link
      }
      x += elements[i].Width;
    }
    return clicked;
  }

  // Only web addresses were ever handed to the desktop.
  void ExpectOnlyWebAddressesOpened() const {
    for (const QUrl& url : Opened) {
      // The scheme is compared in lowercase, and an http or https address without a host fails
      // too.
      const QString scheme = url.scheme().toLower();
      EXPECT_TRUE((scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                  !url.host().isEmpty())
          << url.toString().toStdString();
    }
  }

  TManualTickSource Ticks;
  TBlobList Blobs;
  TReferenceRequest Request;
  TReferences Refs;
  TSafeUrl Urls;
  TLinkDispatcher Dispatcher;
  TChatLogWriter Log;
  TFakeGroupPanel Panel;
  TVeyraChat Engine;
  TChatPresenter Presenter;
  // Made in SetUp rather than in the constructor, so each test gets a new, shown console.
  std::unique_ptr<TChatConsole> Console;
  std::vector<QUrl> Opened;
  std::vector<QString> Refused;
  std::vector<QString> Actions;
  std::vector<QString> Errors;
};

struct TCraftedCase {
  const char* Name;
  QByteArray Message;
  // An empty string skips the end check, for cases whose end is cut off.
  const char* Visible; // text the line must still show at its end
};

TEST_F(HostilePlayerTest, CraftedLinksOpenNothingButWebAddresses) {
  const TCraftedCase cases[] = {
      {"file link", R"(<a href="file:///etc/passwd">open me</a> end)", "end"},
      {"javascript link", R"(<a href="javascript:alert">js</a> end)", "end"},
      {"custom scheme", R"(<a href="veyra-admin://wipe">admin</a> end)", "end"},
      {"local path", R"(<a href="C:\Windows\system32\cmd.exe">cmd</a> end)", "end"},
      {"network path", R"(<a href="\\evil\share\run.exe">share</a> end)", "end"},
      {"forged console address link",
       R"(<a name="URL" type="URL" params="file:///etc/passwd">click</a> end)", "end"},
      {"forged console link to a program",
       R"(<a name="URL" type="URL" params="C:\Windows\notepad.exe">click</a> end)", "end"},
      {"forged character page", R"(<a name="charurl" params="file:///etc/passwd">page</a> end)",
       "end"},
      {"forged organisation page", R"(<a name="guildurl" params="javascript:alert">org</a> end)",
       "end"},
      {"forged page with a control character",
       "<a name=\"charurl\" params=\"http://ok.example/\x01x\">page</a> end", "end"},
      {"addresses written in the text",
       "see file:///etc/passwd javascript:alert(1) veyra://x C:\\boot.ini www.ok.example end",
       "end"},
      {"text reference holding a file link",
       R"(<a href="text://<a href='file:///etc/passwd'>inner</a>">ref</a> end)", "end"},
      {"command reference that tries START",
       R"(<a href="chatcmd:///start file:///etc/passwd">cmd</a> end)", "end"},
      {"item reference", R"(<a href="itemref://1/2/3">Sword</a> end)", "end"},
      {"forged own name link", R"(<a name="charlink" params="Me" hint="Query Me">Me</a> end)",
       "end"},
      {"forged reference to another message's blob",
       R"(<a name="reflink" params="0123456789ABCDEF0123456789ABCDEF">item</a> end)", "end"},
      {"forged reference with a mark-up key",
       R"(<a name="reflink" params="<a name=URL type=URL params=file:///x>">item</a> end)", "end"},
  };
  for (const TCraftedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Records are cleared per case so that each case's checks see only what it caused.
    Opened.clear();
    Refused.clear();
    Actions.clear();
    Errors.clear();
    TMessageNode* line = Tell(c.Message);
    ASSERT_NE(line, nullptr) << (Errors.empty() ? "" : Errors[0].toStdString());
    EXPECT_TRUE(Errors.empty());
    // The sender's name link comes first and is the sender's.
    const std::vector<TNodeLink> links = LinksOf(*line);
    ASSERT_FALSE(links.empty());
    EXPECT_EQ(links[0].Name, QStringLiteral("charlink"));
    EXPECT_EQ(links[0].Params, kSender);
    const qsizetype at = tessra::test::ShownText(*line).indexOf(kSender);
    // The sender's name must appear within the first twelve characters, leaving room only for a
    // short prefix before it.
    EXPECT_TRUE(at >= 0 && at < 12) << tessra::test::ShownText(*line).toStdString();
    EXPECT_TRUE(tessra::test::ShownText(*line).endsWith(QLatin1String(c.Visible)))
        << tessra::test::ShownText(*line).toStdString();

    // At least the sender's name link is clicked, so every case clicks something.
    EXPECT_GE(ClickEveryLink(line), 1);
    ExpectOnlyWebAddressesOpened();
  }
}

TEST_F(HostilePlayerTest, WhatTheCraftedLinksDoWhenClicked) {
  // A refused address says so; the web address of an item is opened; a reference is shown, not
  // run.
  TMessageNode* line = Tell(R"(<a name="charurl" params="file:///etc/passwd">page</a>)");
  ASSERT_NE(line, nullptr);
  ClickEveryLink(line);
  EXPECT_TRUE(Opened.empty());
  ASSERT_EQ(Refused.size(), 1u);
  EXPECT_TRUE(Refused[0].contains(QStringLiteral("file:///etc/passwd")));

  Actions.clear();
  // A command reference is shown as text, not run, and nothing opens.
  line = Tell(R"(<a href="chatcmd:///start C:\evil.exe">run</a>)");
  ASSERT_NE(line, nullptr);
  ClickEveryLink(line);
  EXPECT_TRUE(Opened.empty());
  EXPECT_EQ(Actions.back(), QStringLiteral("reference /start C:\\evil.exe"));

  Actions.clear();
  Opened.clear();
  // An item reference opens one https address.
  line = Tell(R"(<a href="itemref://11/12/13">Sword</a>)");
  ASSERT_NE(line, nullptr);
  ClickEveryLink(line);
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0].scheme(), QStringLiteral("https"));

  // The forged own-name link only makes that name the target, as any name link does.
  Actions.clear();
  // Both name links act the same way: each makes its name the query target, the sender's first.
  line = Tell(R"(<a name="charlink" params="Me">Me</a>)");
  ASSERT_NE(line, nullptr);
  ClickEveryLink(line);
  EXPECT_EQ(Actions,
            (std::vector<QString>{QStringLiteral("query Mallory"), QStringLiteral("query Me")}));

  // A reference key is a fresh random number nobody else sees: a guessed one does nothing.
  Actions.clear();
  // AddBlob hands out a 32-character key; the link below carries a key the test wrote itself
  // instead of that one, and clicking it adds no action and opens nothing.
  const TItemBlob item;
  const QString key = Blobs.AddBlob(item);
  EXPECT_EQ(key.size(), 32);
  line = Tell(R"(<a name="reflink" params="00000000000000000000000000000000">x</a>)");
  ASSERT_NE(line, nullptr);
  Opened.clear();
  ClickEveryLink(line);
  EXPECT_EQ(Actions, (std::vector<QString>{QStringLiteral("query Mallory")}));
  EXPECT_TRUE(Opened.empty());
}

TEST_F(HostilePlayerTest, HugeAndBrokenMarkupKeepsTheLineAndTheConsoleBounded) {
  QByteArray emoticons;
  // The run is grown to at least 30000 bytes by repeating a short pattern.
  while (emoticons.size() < 30000) {
    emoticons += ":) ;) :D :( ";
  }
  QByteArray nesting;
  // The repeated tags are never closed, so the nesting keeps deepening up to 32 KiB.
  while (nesting.size() < 32 * 1024) {
    nesting += "<font color=\"#FF0000\"><b><i><u><a href=\"http://x.example/\">";
  }
  const TCraftedCase cases[] = {
      {"huge emoticon run", emoticons + " end", "end"},
      {"32 KiB of nesting never closed", nesting + " end", "end"},
      {"colour code at the very end", "red \x10", "red"},
      {"colour code and its byte at the end", "red \x10\x17", "red"},
      {"reference start marker at the end", "ref \x11", "ref"},
      {"reference end marker alone", "ref \x12", "ref"},
      {"tag never closed", "text <a href=\"http://x.example/", ""},
      {"quote never closed", "text <font color=\"#FF0000>more", "more"},
      {"colour name the console does not know", "<font color=\"notacolour\">odd</font> end", "end"},
      {"colour the console cannot read", "<font color=\"#ZZZZZZ\">odd</font> end", "end"},
      {"entity never ended", "a &amp b &lt c &", ""},
      {"many line breaks", QByteArray(5000, '\n') + "end", "end"},
  };
  for (const TCraftedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Errors.clear();
    TMessageNode* line = Tell(c.Message);
    ASSERT_NE(line, nullptr) << (Errors.empty() ? "" : Errors[0].toStdString());
    EXPECT_TRUE(Errors.empty());
    const std::vector<TNodeLink> links = LinksOf(*line);
    ASSERT_FALSE(links.empty());
    EXPECT_EQ(links[0].Params, kSender);
    EXPECT_TRUE(tessra::test::ShownText(*line).contains(kSender));
    if (*c.Visible != '\0') {
      // Trailing white space is trimmed before the end is compared.
      EXPECT_TRUE(tessra::test::ShownText(*line).trimmed().endsWith(QLatin1String(c.Visible)))
          << tessra::test::ShownText(*line).right(60).toStdString();
    }
  }

  // A flood of such lines: the console keeps its limit, the blob list its capacity.
  for (int i = 0; i < 600; ++i) {
    Tell(R"(<a href="text://payload">ref</a> )" + nesting.left(2000));
  }
  EXPECT_LE(Console->LineCount(), Console->Limit());
  // The flood must leave the blob list at 500 entries or fewer.
  EXPECT_LE(Blobs.Count(), 500);
}

TEST_F(HostilePlayerTest, AMessageTheConsoleCannotShowIsShownPlainAndLogged) {
  // The log is written to a temporary folder, which is deleted when the test ends.
  QTemporaryDir dir;
  Log.Settings().Logging = true;
  // Without timestamps the logged line can be compared byte for byte.
  Log.Settings().TimestampLogging = false;
  Log.Settings().LoggingFolder = dir.path();
  // The quote after the colour is never closed, so the console cannot take the markup.
  TMessageNode* line = Tell("look <font color=\"#FF0000>here</font>");
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(Errors.empty());
  // The line still arrives and shows the message as plain text, its markup intact.
  EXPECT_TRUE(tessra::test::ShownText(*line).endsWith(
      QStringLiteral("look <font color=\"#FF0000>here</font>")))
      << tessra::test::ShownText(*line).toStdString();
  QFile log(dir.filePath(QStringLiteral("private.log")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // The log holds the sender's name, the raw message and a CR LF line end.
  EXPECT_EQ(log.readAll(), QByteArray("Mallory: look <font color=\"#FF0000>here</font>\r\n"));
}

} // namespace
} // namespace tessra::testing
