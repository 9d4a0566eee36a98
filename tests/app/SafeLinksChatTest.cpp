// Links other players write, clicked in the real main window (offscreen, against the reference
// chat server on loopback, the tells coming from a headless second client): what reaches the
// desktop is only what the link says, and the link is shown whole.

#include <vector>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "app/ChatServerFixture.h"
#include "app/ChatWiring.h"
#include "app/ConsoleText.h"
#include "app/MainForm.h"
#include "app/MainFormProbe.h"
#include "console/ChatConsole.h"
#include "console/MessageNode.h"
#include "engine/VeyraBlob.h"
#include "references/LinkDispatcher.h"
#include "references/NewTextRefForm.h"
#include "references/ReferenceBrowser.h"
#include "text/SafeUrl.h"

namespace tessra {
namespace {

// No groups, so only the tells Corwen sends reach Alda's console.
constexpr char kConfig[] = R"json({
  "maxBytesPerSecond": 0,
  "accounts": [
    {"name": "acct", "password": "pw", "characters": [{"name": "Alda", "id": 102}]},
    {"name": "corwen", "password": "pw", "characters": [{"name": "Corwen", "id": 301}]}
  ],
  "groups": []
})json";

class SafeLinksChatTest : public test::TChatServerFixture {
protected:
  SafeLinksChatTest() : TChatServerFixture(kConfig) {}

  void LogInAndRecord() {
    LogIn();
    Form->resize(1400, 600);
    // Records each URL fully encoded and reports success, so nothing reaches the desktop.
    Probe(*Form).Chatting().Urls().Opener = [this](const QUrl& url) {
      Opened.append(url.toString(QUrl::FullyEncoded));
      return true;
    };
  }

  // Corwen's tell, once Alda's console shows it (found by its last word).
  TMessageNode* Tell(const char* message, const QString& lastWord) {
    // Pump's result is not checked; if no line ends with the last word in time, the result is
    // null.
    Corwen->Chat.SendTell("Alda", message);
    TMessageNode* found = nullptr;
    Pump([&] {
      for (TMessageNode* line = Console().Newest(); line != nullptr; line = line->Older) {
        if (test::ShownText(*line).endsWith(lastWord)) {
          found = line;
          return true;
        }
      }
      return false;
    });
    return found;
  }

  TChatConsole& Console() const { return *Probe(*Form).Console(); }

  int LineTop(const TMessageNode* wanted) const {
    int y = Console().viewport()->height() + Console().CurrentOffset();
    for (const TMessageNode* line = Console().Newest(); line != nullptr; line = line->Older) {
      y -= line->Height;
      if (line == wanted) {
        return y;
      }
    }
    return -1;
  }

  void Move(QPoint point) {
    // A move with no buttons lets the console update its hover link information, which ClickLinks
    // checks before each click.
    QMouseEvent move(QEvent::MouseMove, QPointF(point),
                     QPointF(Console().viewport()->mapToGlobal(point)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(Console().viewport(), &move);
  }

  // Left-clicks every link of the line's first row but the sender's name, as the user would;
  // returns how many were clicked.
  int ClickLinks(TMessageNode* line) {
    Console().viewport()->repaint();
    const std::vector<int> rows = Console().ElementRows(*line);
    const auto& elements = line->Elements();
    int clicked = 0;
    // x advances by each element's width along the first row; the first link start, the sender's
    // name, is skipped, and each other link is clicked once, 1 pixel into its first text element
    // wider than 2 pixels and 4 below the line's top.
    int x = Console().LeftMargin();
    bool inLink = false;
    bool first = true;
    for (size_t i = 0; i < elements.size() && rows[i] <= 0; ++i) {
      if (elements[i].Kind == ekLinkStart) {
        inLink = !first;
        first = false;
      } else if (elements[i].Kind == ekLinkEnd) {
        inLink = false;
      } else if (inLink && elements[i].Kind == ekText && elements[i].Width > 2) {
        const QPoint point(x + 1, LineTop(line) + 4);
        Move(point);
        EXPECT_TRUE(Console().LinkInformation().Valid) << i;
        QTest::mouseClick(Console().viewport(), Qt::LeftButton, {}, point);
        // Moving off the line clears the hover before the next link.
        Move(QPoint(5, 1));
        ++clicked;
        inLink = false;
      }
      x += elements[i].Width;
    }
    return clicked;
  }

  QStringList Opened;
};

TEST_F(SafeLinksChatTest, AMailLinkInATellOpensOnlyItsAddressAndHarmlessFields) {
  LogInAndRecord();
  struct TCase {
    const char* Tell;
    const char* LastWord;
    const char* Opened;
  };
  // The attach field is dropped and subject or body kept; the "&amp;" in a tell is the field
  // separator, so "subject=hi&amp;attach=..." opens "?subject=hi".
  const TCase cases[] = {
      {"mail me mailto:x@example.com?subject=hi&amp;attach=/etc/passwd first", "first",
       "mailto:x@example.com?subject=hi"},
      {"or mailto:x@example.com?attach=%2Fetc%2Fpasswd&amp;body=a%20b second", "second",
       "mailto:x@example.com?body=a%20b"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Tell);
    Opened.clear();
    TMessageNode* line = Tell(c.Tell, QString::fromLatin1(c.LastWord));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(ClickLinks(line), 1);
    EXPECT_EQ(Opened, QStringList{QString::fromLatin1(c.Opened)});
  }
}

TEST_F(SafeLinksChatTest, NoEmoticonCutsAnAddressInATell) {
  LogInAndRecord();
  TMessageNode* line =
      Tell("see file:///etc/passwd and mailto:x@example.com?attach=/etc/passwd :) end",
           QStringLiteral("end"));
  ASSERT_NE(line, nullptr);
  // Both addresses are shown whole; the smile after them is still a picture.
  EXPECT_TRUE(test::ShownText(*line).endsWith(
      QStringLiteral("see file:///etc/passwd and x@example.com?attach=/etc/passwd  end")))
      << test::ShownText(*line).toStdString();
  // The ":)" after the addresses is the only picture; the shown text has two spaces where it sits.
  int pictures = 0;
  for (const TNodeElement& e : line->Elements()) {
    pictures += e.Kind == ekImage ? 1 : 0;
  }
  EXPECT_EQ(pictures, 1);
  // The mail link is the whole address, and it opens without the field.
  EXPECT_EQ(ClickLinks(line), 1);
  EXPECT_EQ(Opened, QStringList{QStringLiteral("mailto:x@example.com")});
}

TEST_F(SafeLinksChatTest, LinksInAReferencePageOpenOnlyWhatTheySay) {
  LogInAndRecord();
  QTemporaryDir temp;
  const QByteArray savedTemp = qgetenv("TMPDIR");
  // The viewer is made while TMPDIR points at this test's folder, then the saved value is put
  // back.
  qputenv("TMPDIR", temp.path().toLocal8Bit());
  const TTextBlob reference(TBytes("<a href=\"news:comp.games.veyra?attach=/etc/passwd\">news</a> "
                                   "<a href=\"mailto:x@example.com?attach=/etc/passwd&cc=y@"
                                   "example.com\">mail</a>"));
  Probe(*Form).Chatting().Links().ShowTextReference(reference);
  qputenv("TMPDIR", savedTemp);
  TNewTextRefForm* viewer = Probe(*Form).Chatting().ReferenceViewer();
  ASSERT_NE(viewer, nullptr);
  // Emitting anchorClicked hands the hrefs to the dispatcher as a click would; the news link keeps
  // no query and the mail link only its cc field.
  for (const char* href : {"news:comp.games.veyra?attach=/etc/passwd",
                           "mailto:x@example.com?attach=/etc/passwd&cc=y@example.com"}) {
    Q_EMIT viewer->Browser()->anchorClicked(QUrl(QString::fromLatin1(href)));
  }
  EXPECT_EQ(Opened, (QStringList{QStringLiteral("news:comp.games.veyra"),
                                 QStringLiteral("mailto:x@example.com?cc=y@example.com")}));
}

} // namespace
} // namespace tessra
