/*
 * Tests how clicks on chat links become actions. The fixture fills every TLinkActions callback,
 * and the URL opener and refusal hook, with lambdas that each write one line into Calls. Each test
 * then compares the lines that one MouseUp produced. Reference links are looked up by key in a
 * TBlobList and, depending on the blob type and the chosen item database, open a page, the viewer
 * or a message. TSafeUrl is also tested on its own: which addresses it accepts and which parts of
 * mail and news links it passes on. A final test checks that TReferenceTextWindow shows its text
 * without following links.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <QTextBrowser>

#include "engine/BlobList.h"
#include "engine/VeyraBlob.h"
#include "references/LinkDispatcher.h"
#include "references/ReferenceTextWindow.h"
#include "settings/QtPrinters.h"
#include "text/SafeUrl.h"

namespace tessra {
namespace {

TLinkInformation Link(const char* name, const QString& params) {
  // Valid is set, because a default TLinkInformation is ignored by the dispatcher.
  TLinkInformation link;
  link.Valid = true;
  link.Name = QString::fromLatin1(name);
  link.Params = params;
  return link;
}

// A dispatcher whose every action writes one line into Calls.
class LinkDispatcherTest : public ::testing::Test {
protected:
  LinkDispatcherTest() {
    Urls.Opener = [this](const QUrl& url) {
      Calls << QStringLiteral("Open ") + url.toString();
      // Returning true reports the page as opened.
      return true;
    };
    Urls.OnRefused = [this](TSafeUrl*, const QString& line) {
      // A refused address produces a line through OnRefused instead of being opened.
      Calls << QStringLiteral("Error ") + line;
    };
    TLinkActions& a = Dispatcher.Actions;
    a.QueryChar = [this](const QString& name) { Calls << QStringLiteral("QueryChar ") + name; };
    a.QueryPublic = [this](const QString& name) { Calls << QStringLiteral("QueryPublic ") + name; };
    a.QueryPrivate = [this](const QString& name) {
      Calls << QStringLiteral("QueryPrivate ") + name;
    };
    const auto popup = [this](const char* kind) {
      // Each popup records its kind, the name and the position it received.
      return [this, kind](const QString& name, const QPoint& at) {
        Calls << QStringLiteral("%1 %2 @%3,%4")
                     .arg(QLatin1String(kind), name)
                     .arg(at.x())
                     .arg(at.y());
      };
    };
    a.ShowCharPopup = popup("CharPopup");
    a.ShowPrivCharPopup = popup("PrivCharPopup");
    a.ShowPublicPopup = popup("PubPopup");
    a.ShowPrivatePopup = popup("PrivPopup");
    a.SetPopupCharGroup = [this](const QString& group) {
      Calls << QStringLiteral("Group ") + group;
    };
    // The shift by (100, 200) makes the click at (10, 20) show up as @110,220, proving the
    // position is mapped before any popup opens.
    a.MapToGlobal = [](const QPoint& p) { return p + QPoint(100, 200); };
    a.EndHover = [this] { Calls << QStringLiteral("EndHover"); };
    a.ShowReference = [this](const QString& text) { Calls << QStringLiteral("Viewer ") + text; };
    a.ShowMessage = [this](const QString& text) { Calls << QStringLiteral("Message ") + text; };
    // The database name is read through a function on each click, so changing ItemDb between
    // clicks switches databases.
    Dispatcher.ItemDb = [this] { return ItemDb; };
  }

  QStringList Click(Qt::MouseButton button, const TLinkInformation& link) {
    Calls.clear();
    Dispatcher.MouseUp(button, Qt::NoModifier, 10, 20, link);
    return Calls;
  }

  TBlobList Blobs;
  TSafeUrl Urls;
  // Members are built in declaration order, so Blobs and Urls exist before the dispatcher receives
  // references to them.
  TLinkDispatcher Dispatcher{Blobs, Urls};
  QString ItemDb = QStringLiteral("veyradb");
  QStringList Calls;
};

TEST_F(LinkDispatcherTest, LeftClickQueriesTheNameOrOpensThePage) {
  struct TCase {
    const char* Name;
    QString Params;
    QStringList Expected;
  };
  // Link names match regardless of case. privcharlink queries only the name before the comma, and
  // a left click on "URL" produces nothing.
  const TCase cases[] = {
      {"charlink", QStringLiteral("Tyrin"), {QStringLiteral("QueryChar Tyrin")}},
      {"CharLink", QStringLiteral("Tyrin"), {QStringLiteral("QueryChar Tyrin")}},
      {"privcharlink", QStringLiteral("Tyrin,Vessa"), {QStringLiteral("QueryChar Tyrin")}},
      {"publiclink", QStringLiteral("General"), {QStringLiteral("QueryPublic General")}},
      {"privatelink", QStringLiteral("Vessa"), {QStringLiteral("QueryPrivate Vessa")}},
      {"charurl",
       QStringLiteral("https://people.example/tyrin"),
       {QStringLiteral("Open https://people.example/tyrin")}},
      {"GUILDURL",
       QStringLiteral("http://guilds.example/?id=4"),
       {QStringLiteral("Open http://guilds.example/?id=4")}},
      {"URL", QStringLiteral("https://web.example"), {}}, // the console opens its own
      {"somethingelse", QStringLiteral("x"), {}},
      {"reflink", QStringLiteral("00000000000000000000000000000000"), {}}, // dropped blob
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Click(Qt::LeftButton, Link(c.Name, c.Params)), c.Expected) << c.Name;
  }
  // A default, invalid link does nothing, and neither does the middle button.
  EXPECT_TRUE(Click(Qt::LeftButton, TLinkInformation{}).isEmpty());
  EXPECT_TRUE(Click(Qt::MiddleButton, Link("charlink", QStringLiteral("Tyrin"))).isEmpty());
}

TEST_F(LinkDispatcherTest, RightClickOpensThePopupForItsSubjectThenEndsTheHover) {
  struct TCase {
    const char* Name;
    QString Params;
    QStringList Expected;
  };
  // For privcharlink, the part after the comma is set as the group before the popup opens, and
  // without a comma the group is empty. EndHover always comes after the popup.
  const TCase cases[] = {
      {"charlink",
       QStringLiteral("Tyrin"),
       {QStringLiteral("CharPopup Tyrin @110,220"), QStringLiteral("EndHover")}},
      {"privcharlink",
       QStringLiteral("Tyrin,Vessa"),
       {QStringLiteral("Group Vessa"), QStringLiteral("PrivCharPopup Tyrin @110,220"),
        QStringLiteral("EndHover")}},
      {"privcharlink",
       QStringLiteral("Tyrin"), // no group: empty
       {QStringLiteral("Group "), QStringLiteral("PrivCharPopup Tyrin @110,220"),
        QStringLiteral("EndHover")}},
      {"PUBLICLINK",
       QStringLiteral("General"),
       {QStringLiteral("PubPopup General @110,220"), QStringLiteral("EndHover")}},
      {"privatelink",
       QStringLiteral("Vessa"),
       {QStringLiteral("PrivPopup Vessa @110,220"), QStringLiteral("EndHover")}},
      {"charurl", QStringLiteral("https://people.example/tyrin"), {}},
      {"reflink", QStringLiteral("k"), {}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Click(Qt::RightButton, Link(c.Name, c.Params)), c.Expected)
        << c.Name << " " << c.Params.toStdString();
  }
}

TEST_F(LinkDispatcherTest, ItemReferenceOpensTheChosenItemDatabase) {
  // AddBlob returns the key; the link carries it in lower case to show that lookup ignores case.
  const QString key = Blobs.AddBlob(TItemBlob(123, 456, 200));
  const auto reflink = Link("reflink", key.toLower()); // keys match without regard to case
  EXPECT_EQ(Click(Qt::LeftButton, reflink),
            QStringList{QStringLiteral(
                "Open https://veyradb.example/showitem.asp?LowID=123&HiID=456&QL=200")});
  // "tarvik" in either case selects the second database, whose page takes only the low ID and the
  // quality level.
  for (const char* tarvik : {"tarvik", "TARVIK"}) {
    ItemDb = QString::fromLatin1(tarvik);
    EXPECT_EQ(
        Click(Qt::LeftButton, reflink),
        QStringList{QStringLiteral("Open https://tarvik.example/veyra/db.php?id=123&ql=200")});
  }
  // Any other database name falls back to the first database.
  ItemDb = QStringLiteral("anything else");
  EXPECT_EQ(Click(Qt::LeftButton, reflink),
            QStringList{QStringLiteral(
                "Open https://veyradb.example/showitem.asp?LowID=123&HiID=456&QL=200")});
}

TEST_F(LinkDispatcherTest, TextReferenceGoesToTheViewerAndOtherBlobsSayUnknown) {
  // In the viewer the tab becomes a space, and the bytes are decoded into the character the
  // expected text shows.
  const QString text = Blobs.AddBlob(TTextBlob(TBytes("/tell Tyrin\thi \xC3\xA9")));
  EXPECT_EQ(Click(Qt::LeftButton, Link("reflink", text)),
            QStringList{QStringLiteral("Viewer /tell Tyrin hi ") + QChar(0xE9)});
  const QString unknown = Blobs.AddBlob(TUnknownBlob(TBytes("\x01\x02")));
  // A blob type with no page or viewer ends in the message "Unknown".
  EXPECT_EQ(Click(Qt::LeftButton, Link("reflink", unknown)),
            QStringList{QStringLiteral("Message Unknown")});
}

TEST_F(LinkDispatcherTest, PagesOutsideTheWebAreRefusedWithAnErrorLine) {
  EXPECT_EQ(Click(Qt::LeftButton, Link("charurl", QStringLiteral("file:///etc/passwd"))),
            QStringList{QStringLiteral("Error Refused to open \"file:///etc/passwd\": only web, "
                                       "mail and news addresses are opened.")});
  // The refused address is HTML-escaped inside the error line, so its quotes and angle brackets
  // appear as entities.
  EXPECT_EQ(
      Click(Qt::LeftButton, Link("guildurl", QStringLiteral("javascript:alert(\"<x>\")"))),
      QStringList{QStringLiteral("Error Refused to open \"javascript:alert(&quot;&lt;x&gt;"
                                 "&quot;)\": only web, mail and news addresses are opened.")});
}

TEST(SafeUrl, OpensOnlyWebMailAndNewsAddresses) {
  struct TCase {
    const char* Address;
    bool Allowed;
  };
  // Accepted: http and https in any case and with surrounding spaces, mailto and news. Refused:
  // every other scheme, local and UNC paths, a bare file name, a missing host, an embedded
  // newline, a mailto with a host part, and an empty string.
  const TCase cases[] = {
      {"http://web.example/page?a=1&b=2", true},
      {"HTTPS://Web.Example/", true},
      {"  https://web.example/trimmed  ", true},
      {"mailto:someone@mail.example", true},
      {"news:comp.games.veyra", true},
      {"file:///etc/passwd", false},
      {"FILE:///C:/Windows/System32/calc.exe", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<script>x</script>", false},
      {"veyra://join/General", false},
      {"ms-settings:privacy", false},
      {"C:\\Windows\\System32\\calc.exe", false},
      {"C:/Windows/System32/calc.exe", false},
      {"\\\\server\\share\\run.bat", false},
      {"//server/share/run.bat", false},
      {"/etc/passwd", false},
      {"calc.exe", false},
      {"http:///nohost", false},
      {"http:evil", false},
      {"https://web.example/\nfile:///x", false},
      {"mailto://host/x", false},
      {"", false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(TSafeUrl::Parse(QString::fromLatin1(c.Address)).has_value(), c.Allowed) << c.Address;
  }
  TSafeUrl urls;
  QStringList opened;
  QStringList errors;
  urls.Opener = [&](const QUrl& url) {
    opened << url.toString();
    return true;
  };
  urls.OnRefused = [&](TSafeUrl*, const QString& line) { errors << line; };
  // Open on a QUrl applies the same check; the plain file URL and the local-file URL are each
  // refused with one error line.
  EXPECT_TRUE(urls.Open(QUrl(QStringLiteral("https://web.example/x"))));
  EXPECT_FALSE(urls.Open(QUrl(QStringLiteral("file:///tmp/x"))));
  EXPECT_FALSE(urls.Open(QUrl::fromLocalFile(QStringLiteral("/tmp/x"))));
  EXPECT_EQ(opened, QStringList{QStringLiteral("https://web.example/x")});
  EXPECT_EQ(errors.size(), 2);
}

// A mail link passes on its address and the fields that only fill in the message (subject,
// body, cc); a news link only its group. Fields a mail program could act on ("attach" a local
// file) never reach the desktop, however they are written.
TEST(SafeUrl, MailAndNewsLinksPassOnOnlyTheirAddressAndHarmlessFields) {
  struct TCase {
    const char* Address;
    const char* Opened;
  };
  const TCase cases[] = {
      {"mailto:x@example.com?attach=/etc/passwd", "mailto:x@example.com"},
      {"mailto:x@example.com?attach=%2Fetc%2Fpasswd", "mailto:x@example.com"},
      {"mailto:x@example.com?ATTACH=/etc/passwd&Attachment=a", "mailto:x@example.com"},
      {"mailto:x@example.com?%61ttach=/etc/passwd", "mailto:x@example.com"},
      {"mailto:x@example.com?subject=Hi%20there&attach=/etc/passwd&body=a%26b&cc=y@example.com",
       "mailto:x@example.com?subject=Hi%20there&body=a%26b&cc=y@example.com"},
      {"mailto:x@example.com?Subject=hi&to=z@example.com&bcc=w@example.com#frag",
       "mailto:x@example.com?subject=hi"},
      {"mailto:x%3Fattach=/etc/passwd@example.com", "mailto:x"},
      {"mailto:x@example.com,y@example.com?body=hi", "mailto:x@example.com,y@example.com?body=hi"},
      {"news:comp.games.veyra?attach=/etc/passwd", "news:comp.games.veyra"},
      {"news:comp.games.veyra#x", "news:comp.games.veyra"},
      {"https://web.example/page?attach=1&b=2", "https://web.example/page?attach=1&b=2"},
  };
  TSafeUrl urls;
  QStringList opened;
  urls.Opener = [&](const QUrl& url) {
    // FullyEncoded keeps percent escapes, so the expected strings compare byte for byte.
    opened << url.toString(QUrl::FullyEncoded);
    return true;
  };
  for (const TCase& c : cases) {
    opened.clear();
    // The string overload and the QUrl overload must open the same reduced address.
    EXPECT_TRUE(urls.Open(QString::fromLatin1(c.Address))) << c.Address;
    EXPECT_EQ(opened, QStringList{QString::fromLatin1(c.Opened)}) << c.Address;
    opened.clear();
    EXPECT_TRUE(urls.Open(QUrl(QString::fromLatin1(c.Address)))) << c.Address;
    EXPECT_EQ(opened, QStringList{QString::fromLatin1(c.Opened)}) << c.Address;
  }
  // A mail link that names no address at all opens nothing.
  EXPECT_FALSE(TSafeUrl::Parse(QStringLiteral("mailto:?attach=/etc/passwd")).has_value());
  // Once the fields are removed, no address is left, so Parse returns nothing.
  EXPECT_FALSE(TSafeUrl::Parse(QStringLiteral("mailto:%3Fattach=/etc/passwd")).has_value());
}

TEST(ReferenceTextWindow, ShowsTheTextAsItStandsWithoutFollowingLinks) {
  // TReferenceTextWindow is a widget, so a QApplication must exist.
  ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
  TReferenceTextWindow window;
  window.ShowReference(QStringLiteral("<a href=\"file:///etc/passwd\">x</a> <img src=\"/x.png\">"));
  EXPECT_TRUE(window.isVisible());
  // Text returns the markup unchanged, and the browser has both internal and external link opening
  // turned off.
  EXPECT_EQ(window.Text(),
            QStringLiteral("<a href=\"file:///etc/passwd\">x</a> <img src=\"/x.png\">"));
  const auto* browser = window.findChild<QTextBrowser*>();
  ASSERT_NE(browser, nullptr);
  EXPECT_FALSE(browser->openLinks());
  EXPECT_FALSE(browser->openExternalLinks());
}

} // namespace
} // namespace tessra
