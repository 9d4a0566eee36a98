// The whois look-up below the window: the site's addresses, the document reader (a table of
// documents), the result lines and the look-ups against a local HTTP server on loopback.

#include <memory>
#include <optional>
#include <vector>

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <gtest/gtest.h>

#include "engine/DimensionList.h"
#include "whois/Whois.h"
#include "whois/WhoisHttpServer.h"
#include "whois/WhoisLines.h"
#include "whois/WhoisLookup.h"
#include "whois/WhoisReader.h"
#include "whois/WhoisSite.h"

// Readable failure output for Qt strings.
static void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace tessra {
namespace {

using test::PumpUntil;
using test::TWhoisHttpServer;

// Each case's expected host is nullptr when FromHost must refuse the text; otherwise it is the
// host that Host() must return. The second case shows that surrounding spaces are trimmed and a
// port from 1 to 65535 is kept. The failing cases cover a scheme, path, user part, query, an empty
// or non-numeric port and a port above 65535.
TEST(WhoisSiteTest, HostsAreHostAndPortOnly) {
  struct TCase {
    const char* Text;
    const char* Host; // nullptr: refused
  };
  const TCase cases[] = {
      {"people.veyra.example", "people.veyra.example"},
      {" 127.0.0.1:8080 ", "127.0.0.1:8080"},
      {"[::1]:80", "[::1]:80"},
      {"", nullptr},
      {"http://people.veyra.example", nullptr},
      {"people.veyra.example/path", nullptr},
      {"user@people.veyra.example", nullptr},
      {"people.veyra.example:", nullptr},
      {"people.veyra.example:70000", nullptr},
      {"people.veyra.example:http", nullptr},
      {"people.veyra.example?x", nullptr},
  };
  for (const TCase& c : cases) {
    const std::optional<TWhoisSite> site = TWhoisSite::FromHost(QString::fromUtf8(c.Text));
    if (c.Host == nullptr) {
      // The streamed message is only built when the expectation fails, which is exactly when site
      // holds a value, so dereferencing it here never touches an empty optional.
      EXPECT_FALSE(site) << c.Text << " gave " << site->Host().toStdString();
    } else {
      ASSERT_TRUE(site) << c.Text;
      EXPECT_EQ(site->Host(), QString::fromUtf8(c.Host)) << c.Text;
    }
  }
  // A default-constructed site is the public host, which the reader and line tests below rely on.
  EXPECT_EQ(TWhoisSite().Host(), QStringLiteral("people.veyra.example"));
}

TEST(WhoisSiteTest, AddressesKeepTheNameOneEncodedSegment) {
  const TWhoisSite site;
  // The dimension number and the name each fill one path segment, and only the document address
  // gets the trailing bio.xml.
  EXPECT_EQ(site.CharacterDocument(2, QStringLiteral("Tyrin")),
            QStringLiteral("http://people.veyra.example/character/bio/d/2/name/Tyrin/bio.xml"));
  EXPECT_EQ(site.CharacterPage(1, QStringLiteral("Tyrin")),
            QStringLiteral("http://people.veyra.example/character/bio/d/1/name/Tyrin"));
  EXPECT_EQ(site.OrganizationPage(1, QStringLiteral("4711")),
            QStringLiteral("http://people.veyra.example/org/stats/d/1/name/4711"));
  // A name from a link or the command line cannot leave its path segment or add a query.
  EXPECT_EQ(site.CharacterPage(1, QStringLiteral("a/../b?c#d \"e\"")),
            QStringLiteral("http://people.veyra.example/character/bio/d/1/name/"
                           "a%2F..%2Fb%3Fc%23d%20%22e%22"));
}

// A document with the given "name" and organisation parts and full basic stats.
QByteArray Document(const QByteArray& name, const QByteArray& organization) {
  // The name and organisation parts are spliced in raw, so callers can pass an empty part or
  // malformed XML. The breed keeps a trailing space, so a later check can show that trimming
  // happens only in the displayed lines.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<character>\n  <name>" + name +
         "</name>\n  <basic_stats><level>212</level><breed>Solitus </breed><gender>Female"
         "</gender><faction>Clan</faction><profession>Agent</profession>"
         "<profession_title>Operative</profession_title></basic_stats>\n" +
         organization + "</character>\n";
}

const QByteArray kFullName =
    "<firstname>Mira</firstname><nick>Tyrin</nick><lastname>Vale</lastname>";
const QByteArray kOrganization = "<organization_membership><organization_id>4711"
                                 "</organization_id><organization_name>Night Watch"
                                 "</organization_name><rank>Advisor</rank>"
                                 "</organization_membership>";

TEST(WhoisReaderTest, ReadsTheDocumentsFields) {
  // Dimension 2 is passed so the page and organisation addresses can be checked to carry it rather
  // than a fixed 1.
  const TWhoisResult r = ReadWhoisDocument(Document(kFullName, kOrganization),
                                           QStringLiteral("Tyrin"), 2, TWhoisSite());
  ASSERT_TRUE(r.Success);
  EXPECT_EQ(r.Name, QStringLiteral("Tyrin"));
  EXPECT_EQ(r.Dimension, 2);
  EXPECT_EQ(r.PageAddress,
            QStringLiteral("http://people.veyra.example/character/bio/d/2/name/Tyrin"));
  // The full name is first name, the nick in quotes, then last name, each joined by one space.
  EXPECT_EQ(r.FullName, QStringLiteral("Mira \"Tyrin\" Vale"));
  EXPECT_EQ(r.Level, 212);
  EXPECT_EQ(r.Breed, QStringLiteral("Solitus ")); // trimmed only when shown
  EXPECT_EQ(r.Gender, QStringLiteral("Female"));
  EXPECT_EQ(r.Faction, QStringLiteral("Clan"));
  EXPECT_EQ(r.Profession, QStringLiteral("Agent (Operative)"));
  EXPECT_EQ(r.OrganizationName, QStringLiteral("Night Watch"));
  EXPECT_EQ(r.OrganizationAddress,
            QStringLiteral("http://people.veyra.example/org/stats/d/2/name/4711"));
  EXPECT_EQ(r.Rank, QStringLiteral("Advisor"));
}

// Profession and Organization default to the values of a full document, so most cases only state
// what differs.
TEST(WhoisReaderTest, TableOfDocuments) {
  struct TCase {
    const char* What;
    QByteArray Body;
    bool Success;
    const char* FullName;
    const char* Profession = "Agent (Operative)";
    const char* Organization = "Night Watch";
  };
  const QByteArray stats = "<basic_stats><level>5</level><profession>Agent</profession>"
                           "<profession_title>Operative</profession_title></basic_stats>";
  // Every failing case still expects FullName to be the queried name Tyrin, so a failed result
  // keeps the name it was asked for. Documents without an organisation part must give an empty
  // organisation name.
  const std::vector<TCase> cases = {
      {"nick without first name gives the name and the nick in quotes",
       Document("<nick>Tyrin</nick>", kOrganization), true, "Tyrin \"Tyrin\""},
      {"no name element keeps the queried name", Document("", kOrganization), true, "Tyrin"},
      {"an empty first name counts as none",
       Document("<firstname/><nick>Tyrin</nick><lastname></lastname>", kOrganization), true,
       "Tyrin \"Tyrin\""},
      {"first name and last name without nick",
       Document("<firstname>Mira</firstname><lastname>Vale</lastname>", kOrganization), true,
       "Mira Vale"},
      {"no organisation", Document(kFullName, ""), true, "Mira \"Tyrin\" Vale", "Agent (Operative)",
       ""},
      {"the first of two elements counts",
       "<c><basic_stats><level>5</level><profession>Agent</profession><profession>Spy"
       "</profession><profession_title>Operative</profession_title></basic_stats>"
       "<basic_stats><level>x</level></basic_stats></c>",
       true, "Tyrin", "Agent (Operative)", ""},
      {"without a title the profession stands alone",
       "<c><basic_stats><level> 7 </level><profession>Agent</profession></basic_stats></c>", true,
       "Tyrin", "Agent", ""},
      {"text of nested elements is read and unknown elements skipped",
       "<c><junk><name><nick>X</nick></name></junk><name><nick>T<i>y</i>rin</nick></name>" + stats +
           "</c>",
       true, "Tyrin \"Tyrin\"", "Agent (Operative)", ""},
      {"ISO-8859-1 declared",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><c><name><nick>J\xF6rg"
       "</nick></name>" +
           stats + "</c>",
       true, "Tyrin \"J\xC3\xB6rg\"", "Agent (Operative)", ""},
      {"an empty answer", "", false, "Tyrin"},
      {"an HTML error page", "<html><body>Not Found</body></html>", false, "Tyrin"},
      {"no basic stats", "<c>" + QByteArray("<name><nick>T</nick></name>") + "</c>", false,
       "Tyrin"},
      {"no level", "<c><basic_stats><breed>Atrox</breed></basic_stats></c>", false, "Tyrin"},
      {"a level that is not a number", "<c><basic_stats><level>ten</level></basic_stats></c>",
       false, "Tyrin"},
      {"malformed: elements crossed", "<c>" + stats + "<name></c></name>", false, "Tyrin"},
      {"cut off after the stats", "<c>" + stats, false, "Tyrin"},
      {"garbage after the root", "<c>" + stats + "</c><d>", false, "Tyrin"},
      {"an undeclared entity", "<c>" + stats + "<name><nick>&bogus;</nick></name></c>", false,
       "Tyrin"},
      {"text only", "Tyrin is not a character", false, "Tyrin"},
  };
  // The organisation and profession are compared only for successful reads, since a failed result
  // need not fill them.
  for (const TCase& c : cases) {
    const TWhoisResult r = ReadWhoisDocument(c.Body, QStringLiteral("Tyrin"), 1, TWhoisSite());
    // Each case is a separate document read, so a failure in one case does not stop the rest of
    // the table.
    EXPECT_EQ(r.Success, c.Success) << c.What;
    EXPECT_EQ(r.FullName, QString::fromUtf8(c.FullName)) << c.What;
    if (c.Success) {
      EXPECT_EQ(r.Profession, QString::fromUtf8(c.Profession)) << c.What;
      EXPECT_EQ(r.OrganizationName, QString::fromUtf8(c.Organization)) << c.What;
    }
  }
}

// Each entity a1 to a9 refers ten times to the one before it. That makes a9 expand to ten to the
// ninth copies of the five-letter word, about five gigabytes of breed text.
TEST(WhoisReaderTest, EntityExpansionIsBounded) {
  // Nested internal entities ("billion laughs"): the reader refuses the document rather than
  // building gigabytes of text.
  QByteArray doc = "<?xml version=\"1.0\"?><!DOCTYPE c [<!ENTITY a0 \"laugh\">";
  for (int i = 1; i < 10; ++i) {
    doc += "<!ENTITY a" + QByteArray::number(i) + " \"";
    for (int j = 0; j < 10; ++j) {
      doc += "&a" + QByteArray::number(i - 1) + ";";
    }
    doc += "\">";
  }
  doc += "]><c><basic_stats><level>1</level><breed>&a9;</breed></basic_stats></c>";
  // The level is valid here, so only the entity expansion can make this read fail.
  const TWhoisResult r = ReadWhoisDocument(doc, QStringLiteral("Tyrin"), 1, TWhoisSite());
  EXPECT_FALSE(r.Success);
}

TWhoisResult FullResult() {
  // Dimension 1 is used, so every address in the line tests carries d/1.
  return ReadWhoisDocument(Document(kFullName, kOrganization), QStringLiteral("Tyrin"), 1,
                           TWhoisSite());
}

const QString kValue = QStringLiteral("<font color=\"#123456\">");

// There is a header line with the character link, five value lines (level, breed, gender, faction,
// profession) and an organisation line. The breed appears as Solitus without its trailing space.
TEST(WhoisLinesTest, FullResultGivesSevenLines) {
  EXPECT_EQ(
      WhoisResultLines(FullResult(), QColor(0x12, 0x34, 0x56)),
      (QStringList{
          "Information for <a name=\"charurl\" hint=\"Display Tyrin's bio\" "
          "params=\"http://people.veyra.example/character/bio/d/1/name/Tyrin\">Mira \"Tyrin\" "
          "Vale</a>",
          "Level : " + kValue + "212</font>", "Breed : " + kValue + "Solitus</font>",
          "Gender : " + kValue + "Female</font>", "Faction : " + kValue + "Clan</font>",
          "Profession : " + kValue + "Agent (Operative)</font>",
          "Advisor of <a name=\"guildurl\" hint=\"Display Night Watch's roster\" "
          "params=\"http://people.veyra.example/org/stats/d/1/name/4711\">Night Watch</a>"}));
}

TEST(WhoisLinesTest, OrganisationLineVariants) {
  TWhoisResult r = FullResult();
  r.Rank.clear();
  // Without a rank, the organisation line is just the roster link, with no "of" in front.
  EXPECT_EQ(WhoisResultLines(r, Qt::black).last(),
            "<a name=\"guildurl\" hint=\"Display Night Watch's roster\" "
            "params=\"http://people.veyra.example/org/stats/d/1/name/4711\">Night Watch</a>");
  r.OrganizationAddress.clear();
  r.Rank = QStringLiteral("Advisor");
  // Without an organisation address, the name is shown as plain text after the rank.
  EXPECT_EQ(WhoisResultLines(r, Qt::black).last(), QStringLiteral("Advisor of Night Watch"));
  r.OrganizationName.clear();
  // Without an organisation name, the whole organisation line is dropped, which leaves six lines.
  EXPECT_EQ(WhoisResultLines(r, Qt::black).size(), 6);
}

TEST(WhoisLinesTest, TheSitesTextsCannotAddMarkup) {
  TWhoisResult r = FullResult();
  r.Name = QStringLiteral("Ty\"><b>rin");
  r.FullName = QStringLiteral("<font color=\"bogus\">Mira</font> & co");
  r.Breed = QStringLiteral("<a name=\"reflink\" params=\"k\">x</a>");
  r.OrganizationName = QStringLiteral("\"Watch\" <x>");
  const QStringList lines = WhoisResultLines(r, Qt::black);
  // Displayed texts are escaped, but the hint attribute instead loses its quote and angle
  // characters: Ty"><b>rin becomes Tybrin. The link target still comes from PageAddress, which was
  // not changed.
  EXPECT_EQ(lines[0], "Information for <a name=\"charurl\" hint=\"Display Tybrin's bio\" "
                      "params=\"http://people.veyra.example/character/bio/d/1/name/Tyrin\">"
                      "&lt;font color=\"bogus\"&gt;Mira&lt;/font&gt; &amp; co</a>");
  EXPECT_EQ(lines[2], "Breed : <font color=\"#000000\">&lt;a name=\"reflink\" "
                      "params=\"k\"&gt;x&lt;/a&gt;</font>");
  // The same rule holds here: "Watch" <x> becomes Watch x in the hint and is escaped in the link
  // text.
  EXPECT_EQ(lines[6], "Advisor of <a name=\"guildurl\" hint=\"Display Watch x's roster\" "
                      "params=\"http://people.veyra.example/org/stats/d/1/name/4711\">"
                      "\"Watch\" &lt;x&gt;</a>");
  EXPECT_EQ(WhoisFailureLine(QStringLiteral("<b>x&")),
            QStringLiteral("Unknown character: &lt;b&gt;x&amp;"));
}

TEST(WhoisDimensionTest, OnlyTheFirstTwoBuiltInDimensionsAreServed) {
  // The default list must hold at least four entries, since Get(3) is used. Marking all of them
  // built-in shows that being built-in alone is not enough.
  TDimensionList list;
  for (int i = 0; i < list.Count(); ++i) {
    list.Get(i)->SetBuiltIn(true);
  }
  // Own is appended after the defaults, so it sits at index 4 or later.
  TDimensionInfo* own = list.AddNew(QStringLiteral("Own"), QString(), 7000, QStringLiteral("h"));
  // Only list positions 0 and 1 map to the site's dimensions 1 and 2. Later built-in entries map
  // to 0, which means no look-up.
  EXPECT_EQ(TWhois::WhoisDimension(list, list.Get(0)), 1);
  EXPECT_EQ(TWhois::WhoisDimension(list, list.Get(1)), 2);
  EXPECT_EQ(TWhois::WhoisDimension(list, list.Get(2)), 0);
  EXPECT_EQ(TWhois::WhoisDimension(list, list.Get(3)), 0);
  EXPECT_EQ(TWhois::WhoisDimension(list, own), 0);
  EXPECT_EQ(TWhois::WhoisDimension(list, nullptr), 0);
  // The entry is named like a built-in one but is not in the list, so matching is by the pointer's
  // position in the list, not by name.
  TDimensionInfo elsewhere(QStringLiteral("Merovan"), QString(), 7105, QStringLiteral("h"));
  EXPECT_EQ(TWhois::WhoisDimension(list, &elsewhere), 0);
  // A list whose first entries are the user's own has no Merovan or Pellis in front.
  TDimensionList userOnly;
  // Clear empties the default entries, so A becomes position 0 without being built-in.
  userOnly.Clear();
  TDimensionInfo* first = userOnly.AddNew(QStringLiteral("A"), QString(), 1, QStringLiteral("h"));
  EXPECT_EQ(TWhois::WhoisDimension(userOnly, first), 0);
}

// Look-ups through the network manager against the local server.
class WhoisLookupTest : public ::testing::Test {
protected:
  WhoisLookupTest() : Site(*TWhoisSite::FromHost(Server.Host())) {
    Whois = std::make_unique<TWhois>(Site);
    Whois->Network().setProxy(QNetworkProxy::NoProxy);
    // Each ended look-up appends its result, and the tests judge completion by the size of
    // Results.
    Whois->OnWhoisTerminate = [this](TWhois&, const TWhoisResult& r) { Results.push_back(r); };
  }

  void Serve(const QByteArray& name, const TWhoisHttpServer::TAnswer& answer, int dim = 1) {
    // The key repeats the path of CharacterDocument, and assigning to it again replaces the
    // previous answer.
    Server.Answers["/character/bio/d/" + QByteArray::number(dim) + "/name/" + name + "/bio.xml"] =
        answer;
  }

  // Starts one look-up of Tyrin and waits for its end.
  TWhoisResult LookUp(int dimension = 1) {
    Whois->Start(QStringLiteral("Tyrin"), dimension);
    // If no result arrives within ten seconds, the failure is recorded and a default result is
    // returned, so the caller's checks fail rather than hang.
    EXPECT_TRUE(PumpUntil([this] { return !Results.empty(); }));
    return Results.empty() ? TWhoisResult() : Results.back();
  }

  TWhoisHttpServer Server;
  TWhoisSite Site;
  std::unique_ptr<TWhois> Whois;
  std::vector<TWhoisResult> Results;
};

TEST_F(WhoisLookupTest, FullDocumentIsReadWithOneGet) {
  // Dimension 2 is served, so a request for any other dimension would get the 404 page.
  Serve("Tyrin", {200, Document(kFullName, kOrganization)}, 2);
  const TWhoisResult r = LookUp(2);
  ASSERT_TRUE(r.Success);
  // The document comes from a single GET, with no request for the character page itself.
  EXPECT_EQ(Server.Requests,
            QStringList{QStringLiteral("GET /character/bio/d/2/name/Tyrin/bio.xml HTTP/1.1")});
  EXPECT_EQ(r.FullName, QStringLiteral("Mira \"Tyrin\" Vale"));
  EXPECT_EQ(r.PageAddress, Site.CharacterPage(2, QStringLiteral("Tyrin")));
  EXPECT_EQ(r.OrganizationAddress, Site.OrganizationPage(2, QStringLiteral("4711")));
  // One look-up raises exactly one end event.
  EXPECT_EQ(Results.size(), 1U);
  // The ended look-up is gone once the event loop is back.
  EXPECT_TRUE(PumpUntil([this] { return Whois->Running().empty(); }));
}

TEST_F(WhoisLookupTest, EveryFailureEndsWithoutSuccess) {
  struct TCase {
    const char* What;
    TWhoisHttpServer::TAnswer Answer;
  };
  const QByteArray doc = Document(kFullName, kOrganization);
  // A valid document padded past the bound with a comment: only the size refuses it.
  const QByteArray large = doc + "<!--" + QByteArray(TWhoisLookup::kMaxDocumentSize, 'x') + "-->";
  const std::vector<TCase> cases = {
      {"not found", {404, "<html>Not Found</html>"}},
      {"a server error with a document", {500, doc}},
      {"a redirect", {301, doc}},
      {"malformed XML", {200, "<character><basic_stats><level>1</level></character>"}},
      {"an empty document", {200, ""}},
      {"too large, announced", {200, large}},
      {"too large, ended by the close", {200, large, false}},
  };
  for (const TCase& c : cases) {
    // Clearing the results makes LookUp wait for this case's result rather than return the
    // previous one.
    Results.clear();
    Serve("Tyrin", c.Answer);
    const TWhoisResult r = LookUp();
    EXPECT_FALSE(r.Success) << c.What;
    EXPECT_EQ(r.Name, QStringLiteral("Tyrin")) << c.What;
  }
  // The same document just inside the bound is read.
  Results.clear();
  // Taking kMaxDocumentSize minus 3 bytes and adding three for the closing marker gives a
  // well-formed document of exactly kMaxDocumentSize bytes. That shows the bound itself is
  // allowed.
  Serve("Tyrin", {200, large.left(TWhoisLookup::kMaxDocumentSize - 3) + "-->"});
  EXPECT_TRUE(LookUp().Success);
}

TEST_F(WhoisLookupTest, NothingListeningIsAFailure) {
  // After closing, the connection is refused, so the look-up fails before any request line is
  // recorded.
  Server.Close();
  EXPECT_FALSE(LookUp().Success);
  EXPECT_TRUE(Server.Requests.isEmpty());
}

TEST_F(WhoisLookupTest, SilentSiteEndsAtTheTimeout) {
  // The last field sets Silent, so the server reads the request and never answers.
  Serve("Tyrin", {200, "", true, true});
  Whois->Start(QStringLiteral("Tyrin"), 1);
  ASSERT_TRUE(PumpUntil([this] { return Server.Requests.size() == 1; }));
  // One more event pass lets the look-up settle after the server has recorded the request, before
  // its state is checked.
  QCoreApplication::processEvents();
  ASSERT_EQ(Whois->Running().size(), 1U);
  EXPECT_TRUE(Results.empty());
  // The timeout is triggered directly instead of waiting for a timer. The result is delivered at
  // once, without another event pass.
  Whois->Running().front()->TimeoutEvent();
  ASSERT_EQ(Results.size(), 1U);
  EXPECT_FALSE(Results[0].Success);
  // The ended look-up leaves the running list only later, from the event loop.
  EXPECT_TRUE(PumpUntil([this] { return Whois->Running().empty(); }));
}

TEST_F(WhoisLookupTest, SeveralRunAtOnceAndEachEndsOnItsOwn) {
  Serve("Tyrin", {200, Document(kFullName, "")});
  Serve("Bob", {200, "", true, true});
  // Bob starts first but is never answered, so any end that comes first can only be Tyrin's.
  Whois->Start(QStringLiteral("Bob"), 1);
  Whois->Start(QStringLiteral("Tyrin"), 1);
  ASSERT_TRUE(PumpUntil([this] { return Results.size() == 1; }));
  EXPECT_EQ(Results[0].Name, QStringLiteral("Tyrin"));
  EXPECT_TRUE(Results[0].Success);
  ASSERT_EQ(Whois->Running().size(), 1U);
  // The unanswered look-up stays running and keeps its own name, untouched by the other one
  // ending.
  EXPECT_EQ(Whois->Running().front()->Result().Name, QStringLiteral("Bob"));
}

TEST_F(WhoisLookupTest, RunningLookupIsAbandonedWithoutAnEvent) {
  Serve("Tyrin", {200, "", true, true});
  Whois->Start(QStringLiteral("Tyrin"), 1);
  ASSERT_TRUE(PumpUntil([this] { return Server.Requests.size() == 1; }));
  // Destroying TWhois while a look-up is pending must drop it without calling OnWhoisTerminate.
  // The server lives on as a member declared earlier.
  Whois.reset();
  // Several event passes give any queued network or deletion events a chance to run and to call
  // back.
  for (int i = 0; i < 10; ++i) {
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(Results.empty());
}

} // namespace
} // namespace tessra
