/*
 * Tests the reference parsers that turn links, marker runs and inline pictures in chat mark-up
 * into "reflink" anchors backed by blobs in a shared blob list. The fixture wires one TReferences
 * to a blob list, a reference request on a hand-driven clock, and a voice player whose sound
 * output only records file names. Callbacks installed in the fixture collect error lines and
 * opened references into vectors, so each test asserts on the returned mark-up, the blobs kept and
 * those vectors. Generated blob keys are rewritten to K1, K2, ... so expected strings stay fixed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include "common/TickSource.h"
#include "engine/BlobList.h"
#include "engine/VeyraBlob.h"
#include "references/ReferencePage.h"
#include "references/ReferenceRequest.h"
#include "references/References.h"
#include "settings/QtPrinters.h"
#include "sound/SoundOutput.h"
#include "sound/VoicePlayer.h"
#include "text/TextTransforms.h"

namespace tessra {
namespace {

// Builds a one-character string from a UTF-16 code unit; the tests use it for the control markers
// and colour codes that cannot be typed in a literal.
QString Ctl(char16_t code) {
  return QString(QChar(code));
}

// Decodes the blob's bytes as UTF-8, passing the size explicitly so embedded zero bytes would not
// cut the text short.
QString BlobText(const TTextBlob& blob) {
  return QString::fromUtf8(blob.Text.data(), qsizetype(blob.Text.size()));
}

// Keeps the name of each file it is asked to play instead of playing it, so a test can check which
// path the voice player chose and how often.
class TSoundRecorder : public TSoundOutput {
public:
  void PlayFile(const QString& fileName) override { Played.push_back(fileName); }
  std::vector<QString> Played;
};

// The parsers over one blob list, with a controlled clock for the reference request.
class ReferencesTest : public ::testing::Test {
protected:
  // Each callback reads or writes fixture fields through this, so a test can change PlaySounds or
  // GameFolder between calls and inspect Errors and Opened afterwards.
  ReferencesTest() {
    Voice.PlaySounds = [this] { return PlaySounds; };
    Voice.VeyraDirectory = [this] { return GameFolder; };
    Voice.OnErrorLine = [this](TVoicePlayer*, const QString& line) { Errors.push_back(line); };
    Refs.OnShowTextReference = [this](TReferences*, const TTextBlob& blob) {
      Opened.push_back(BlobText(blob));
    };
  }

  // The mark-up with each blob key replaced by K1, K2, ... in the order the keys appear;
  // `keys` receives the keys.
  static QString Keyed(const QString& markup, QStringList* keys = nullptr) {
    // A key is exactly 32 hex digits inside a params attribute; the expression is static so it is
    // compiled once for all calls.
    static const QRegularExpression kKey(QStringLiteral("params=\"([0-9A-Fa-f]{32})\""));
    QString result = markup;
    QStringList found;
    for (auto match = kKey.globalMatch(markup); match.hasNext();) {
      const QString key = match.next().captured(1);
      // A key seen again keeps its first number, so keys A, B, A map to K1, K2, K1 and a shared
      // blob shows as a repeated K number.
      if (!found.contains(key)) {
        found.append(key);
      }
    }
    // Plain substring replacement over the whole mark-up, in order of first appearance.
    for (qsizetype i = 0; i < found.size(); ++i) {
      result.replace(found[i], QStringLiteral("K") + QString::number(i + 1));
    }
    if (keys != nullptr) {
      *keys = found;
    }
    return result;
  }

  // Null when the key finds a blob of another kind; dynamic_cast of a null pointer is also null.
  const TTextBlob* TextBlob(const QString& key) const {
    return dynamic_cast<const TTextBlob*>(Blobs.Find(key));
  }
  const TItemBlob* ItemBlob(const QString& key) const {
    return dynamic_cast<const TItemBlob*>(Blobs.Find(key));
  }

  // Members are built in declaration order, which the initialisers rely on: Request needs Ticks,
  // Voice needs Sound, and Refs needs Blobs, Request and Voice.
  TManualTickSource Ticks;
  TBlobList Blobs;
  // The request reads the manual clock, so a test moves time only by calling Advance or Set.
  TReferenceRequest Request{Ticks};
  TSoundRecorder Sound;
  TVoicePlayer Voice{&Sound};
  TReferences Refs{Blobs, Request, &Voice};
  // Read through the PlaySounds callback at each play, so flipping it mid-test takes effect at
  // once.
  bool PlaySounds = true;
  QString GameFolder;
  std::vector<QString> Errors;
  std::vector<QString> Opened;
};

// ---- The string operations ------------------------------------------------------------------

TEST(FindClosing, FindsTheCloseOfTheFirstOpenOutsideQuotes) {
  struct TCase {
    const char16_t* Data;
    const char16_t* Open;
    const char16_t* Alternative;
    const char16_t* Close;
    qsizetype Expected;
  };
  // Expected is the index where the matching Close begins, or -1. In the nested case the inner "<a
  // " raises the depth, so the first "</a>" at 7 closes it and the answer is the second at 13.
  const TCase cases[] = {
      {u"x<a y</a>z", u"<a ", u"", u"</a>", 5},
      {u"<a <a b</a> c</a>", u"<a ", u"", u"</a>", 13},   // nested Open
      {u"<a t=\"</a>\">u</a>", u"<a ", u"", u"</a>", 13}, // Close inside double quotes
      {u"<a t='\"</a>'>u</a>", u"<a ", u"", u"</a>", 14}, // a double quote inside single ones
      {u"<a never closed", u"<a ", u"", u"</a>", -1},
      {u"no open </a>", u"<a ", u"", u"</a>", -1},
      {u"<a x=\"unterminated</a>", u"<a ", u"", u"</a>", -1},
      {u"<b>", u"<", u"", u">", 2},
      // Quoted values: a quote closes only where the next attribute starts, or at the end.
      {u"href=\"a\" style=\"b\"", u"\"", u"=", u"\"", 7},
      {u"href=\"<font color=\"#F\">x</font>\"", u"\"", u"=", u"\"", 31},
      {u"href=\"<font color=\"#F\">x</font>\" style=\"s\"", u"\"", u"=", u"\"", 31},
      {u"href=\"a\"b", u"\"", u"=", u"\"", 7}, // no further quote
      {u"href=\"abc", u"\"", u"=", u"\"", -1},
  };
  for (const TCase& c : cases) {
    // The data is streamed on failure so the failing case can be told apart.
    EXPECT_EQ(FindClosing(c.Data, c.Open, c.Alternative, c.Close), c.Expected)
        << QString::fromUtf16(c.Data).toStdString();
  }
}

TEST(ExtractLinkAttributes, ReadsStyleThenHrefAndDropsTheSchemes) {
  struct TCase {
    const char16_t* Tag;
    QStringList Expected;
    bool Unterminated;
  };
  const TCase cases[] = {
      {u" href=\"text://abc\"", {QStringLiteral("href=\"abc\"")}, false},
      {u" href='charref://1/1/x y' style=\"s\"",
       {QStringLiteral("style=\"s\""), QStringLiteral("href='x y'")},
       false},
      {u" href=\"text://<font color=\"#FF0000\">R</font>\"",
       {QStringLiteral("href=\"<font color=\"#FF0000\">R</font>\"")},
       false},
      {u" href=abc def", {QStringLiteral("href=abc")}, false},
      {u" href=text://abc", {}, false}, // unquoted at the tag's end
      {u"href=\"abc\"", {}, false},     // no leading space
      {u" href=\"abc", {}, true},
      {u" style=", {}, false},
  };
  for (const TCase& c : cases) {
    // Starts as the opposite of the expected flag, so a pass proves the function wrote it rather
    // than leaving it alone.
    bool unterminated = !c.Unterminated;
    EXPECT_EQ(ExtractLinkAttributes(c.Tag, &unterminated), c.Expected)
        << QString::fromUtf16(c.Tag).toStdString();
    EXPECT_EQ(unterminated, c.Unterminated) << QString::fromUtf16(c.Tag).toStdString();
  }
}

// ---- The message blob ------------------------------------------------------------------------

TEST_F(ReferencesTest, ItemBlobRunBetweenTheMarkersBecomesTheLink) {
  // The three numbers are LowID, HiID and QL, as checked on the kept blob below.
  const TItemBlob item(123, 456, 200);
  struct TCase {
    QString Text;
    QString Expected;
    int Kept;
  };
  // Kept is how many blobs each case adds; cases with markers in tag attributes or in the wrong
  // order add none.
  const TCase cases[] = {
      {QStringLiteral("Look at ") + Ctl(0x11) + QStringLiteral("Sword") + Ctl(0x12) +
           QStringLiteral(" now"),
       QStringLiteral("Look at <a name=\"reflink\" hint=\"ItemDB: Sword\" params=\"K1\">Sword</a> "
                      "now"),
       1},
      // Without the start marker everything up to the end marker is the link.
      {QStringLiteral("Big Sword") + Ctl(0x12) + QStringLiteral(" rest"),
       QStringLiteral("<a name=\"reflink\" hint=\"ItemDB: Big Sword\" params=\"K1\">Big Sword</a> "
                      "rest"),
       1},
      {QStringLiteral("end ") + Ctl(0x12) + QStringLiteral(" before ") + Ctl(0x11) +
           QStringLiteral("start"),
       QStringLiteral("end ") + Ctl(0x12) + QStringLiteral(" before ") + Ctl(0x11) +
           QStringLiteral("start"),
       0},
      {QStringLiteral("no markers"), QStringLiteral("no markers"), 0},
      // Markers inside a tag are part of the tag, not of the visible text.
      {QStringLiteral("<font color=\"#FF0000\">") + Ctl(0x11) + QStringLiteral("Sword") +
           Ctl(0x12) + QStringLiteral("</font>"),
       QStringLiteral("<font color=\"#FF0000\"><a name=\"reflink\" hint=\"ItemDB: Sword\" "
                      "params=\"K1\">Sword</a></font>"),
       1},
      {QStringLiteral("<a href=\"charref://1/1/") + Ctl(0x11) + QStringLiteral("x") + Ctl(0x12) +
           QStringLiteral("y\">Alda's</a> ") + Ctl(0x11) + QStringLiteral("Sword") + Ctl(0x12),
       QStringLiteral("<a href=\"charref://1/1/") + Ctl(0x11) + QStringLiteral("x") + Ctl(0x12) +
           QStringLiteral("y\">Alda's</a> <a name=\"reflink\" hint=\"ItemDB: Sword\" "
                          "params=\"K1\">Sword</a>"),
       1},
      {QStringLiteral("<a href=\"charref://1/1/a") + Ctl(0x12) + QStringLiteral("b\">L</a>"),
       QStringLiteral("<a href=\"charref://1/1/a") + Ctl(0x12) + QStringLiteral("b\">L</a>"), 0},
      // A "<" that no ">" ends is text.
      {QStringLiteral("5 < 6 ") + Ctl(0x11) + QStringLiteral("Sword") + Ctl(0x12),
       QStringLiteral("5 < 6 <a name=\"reflink\" hint=\"ItemDB: Sword\" params=\"K1\">Sword</a>"),
       1},
  };
  for (const TCase& c : cases) {
    // The fixture's blob list persists across cases, so the count is measured as a difference.
    const int before = Blobs.Count();
    QStringList keys;
    EXPECT_EQ(Keyed(Refs.ParseReferences(c.Text, &item), &keys), c.Expected);
    EXPECT_EQ(Blobs.Count() - before, c.Kept);
    // Only the first key is checked, as no case links more than one item.
    if (!keys.isEmpty()) {
      ASSERT_NE(ItemBlob(keys[0]), nullptr);
      EXPECT_EQ(ItemBlob(keys[0])->LowID, 123);
      EXPECT_EQ(ItemBlob(keys[0])->HiID, 456);
      EXPECT_EQ(ItemBlob(keys[0])->QL, 200);
    }
  }
}

// A text blob gives a "Display reference" link, while a strings blob or no blob leaves the marked
// text untouched and keeps nothing.
TEST_F(ReferencesTest, TextBlobsAreDisplayReferencesAndOfflineListsStayText) {
  const TTextBlob text(TBytes("attached"));
  const QString marked = Ctl(0x11) + QStringLiteral("see") + Ctl(0x12);
  EXPECT_EQ(Keyed(Refs.ParseReferences(marked, &text)),
            QStringLiteral("<a name=\"reflink\" hint=\"Display reference\" params=\"K1\">see</a>"));
  // The list keeps no offline message lists, so no link would lead anywhere.
  const TStringsBlob strings({TBytes("a")});
  EXPECT_EQ(Refs.ParseReferences(marked, &strings), marked);
  EXPECT_EQ(Refs.ParseReferences(marked, nullptr), marked);
  // Only the text blob was kept, from the first call.
  EXPECT_EQ(Blobs.Count(), 1);
}

// ReplaceLiterals takes the raw received bytes; with default settings the ":)" also becomes an
// image tag, and the link must survive that pass unchanged.
TEST_F(ReferencesTest, ItemBlobThroughReplaceLiteralsKeepsTheLinkIntact) {
  TItemBlob item(1, 2, 3);
  TReplaceLiteralsSettings settings;
  const QByteArray received = "Look \x11Sword\x12 now :)";
  EXPECT_EQ(
      Keyed(ReplaceLiterals(received, &item, QColor(0, 0, 0), settings, &Refs)),
      QStringLiteral("Look <a name=\"reflink\" hint=\"ItemDB: Sword\" params=\"K1\">Sword</a> "
                     "now <img index=\"0\">"));
}

// What a Tessra+ sender writes for an attached reference: a "charref://1/1/" link around the
// label, whose address is the reference in game colour codes (the 12 hex switching back to the
// default colour among them) with the sender's own characters escaped, and the same reference as
// the message's text blob. It reads as one reference link holding the reference as written.
TEST_F(ReferencesTest, ATessraReferenceWithColoursAndMarkupReadsAsOneLink) {
  // The reference mixes a newline, colour codes, an end marker, a link and an ampersand, so both
  // escaping and marker handling are exercised.
  const QString reference = QStringLiteral("Alda's notes\n") + Ctl(0x10) + Ctl(0x0C) +
                            QStringLiteral("QL 300") + Ctl(0x12) +
                            QStringLiteral(" <a href=\"itemref://1/2/300\">Bob's Hilt</a> & more");
  // "&" is replaced first so the ampersands of the later entities are not escaped a second time.
  const QString escaped = QString(reference)
                              .replace(QLatin1Char('&'), QStringLiteral("&amp;"))
                              .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
                              .replace(QLatin1Char('>'), QStringLiteral("&gt;"))
                              .replace(QLatin1Char('"'), QStringLiteral("&quot;"));
  const QByteArray received = (QStringLiteral("Look: <font color=\"#FF0000\">red</font> at "
                                              "<a href=\"charref://1/1/") +
                               escaped + QStringLiteral("\">Alda's notes</a> now, it's done"))
                                  .toUtf8();
  // The blob holds the unescaped reference, which is what the kept blob must read back.
  const TTextBlob blob(TBytes(reference.toUtf8().toStdString()));
  TReplaceLiteralsSettings settings;
  const QString markup = ReplaceLiterals(received, &blob, QColor(0, 0, 0x80), settings, &Refs);
  QStringList keys;
  EXPECT_EQ(Keyed(markup, &keys),
            QStringLiteral("Look: <font color=\"#FF0000\">red</font> at <a name=\"reflink\" "
                           "hint=\"Display reference\" params=\"K1\">Alda's notes</a> now, it's "
                           "done"))
      << markup.toStdString();
  ASSERT_EQ(keys.size(), 1);
  ASSERT_NE(TextBlob(keys[0]), nullptr);
  EXPECT_EQ(BlobText(*TextBlob(keys[0])), reference);
  // The charref link and the message's text blob give one reference, not two.
  EXPECT_EQ(Blobs.Count(), 1);
}

// ---- Voice emotes ----------------------------------------------------------------------------

TEST_F(ReferencesTest, VoiceBlobPlaysTheGameSoundOrNamesTheMissingFile) {
  // A temporary folder stands for the game directory, holding an empty file at the path the voice
  // player builds.
  QTemporaryDir game;
  ASSERT_TRUE(game.isValid());
  GameFolder = QDir::toNativeSeparators(game.path());
  const QString folder = game.path() + QStringLiteral("/cd_image/sound/sfx/player/");
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile wav(folder + QStringLiteral("male_cheer_01.wav"));
  ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
  // An empty file suffices, because the recorder never reads it and only its existence is looked
  // up.
  wav.close();

  const TVoiceBlob cheer(TBytes("oskan"), TBytes("male"), TBytes("loud"), TBytes("cheer"));
  // A voice blob adds no link, so the text comes back as it was.
  EXPECT_EQ(Refs.ParseReferences(QStringLiteral("cheers"), &cheer), QStringLiteral("cheers"));
  ASSERT_EQ(Sound.Played.size(), 1u);
  EXPECT_EQ(Sound.Played[0],
            QDir::toNativeSeparators(folder + QStringLiteral("male_cheer_01.wav")));
  EXPECT_TRUE(Errors.empty());

  // The sender chose the name: it is escaped in the error line.
  const TVoiceBlob missing(TBytes("oskan"), TBytes("male"), TBytes(""), TBytes("<b>boo"));
  EXPECT_EQ(Refs.ParseReferences(QStringLiteral("x"), &missing), QStringLiteral("x"));
  ASSERT_EQ(Errors.size(), 1u);
  // The error line shows the folder and the sender's name HTML-escaped, so "<b>" appears as
  // entities, not mark-up.
  EXPECT_EQ(Errors[0], QStringLiteral("Sound file \"") +
                           QDir::toNativeSeparators(folder).toHtmlEscaped() +
                           QStringLiteral("&lt;b&gt;boo_01.wav\" not found."));
  EXPECT_EQ(Sound.Played.size(), 1u);
  // Voice blobs are played or reported, never kept in the list.
  EXPECT_EQ(Blobs.Count(), 0);

  // With sounds off neither blob plays nor reports, so both counts stay as they were.
  PlaySounds = false;
  Refs.ParseReferences(QStringLiteral("x"), &cheer);
  Refs.ParseReferences(QStringLiteral("x"), &missing);
  EXPECT_EQ(Sound.Played.size(), 1u);
  EXPECT_EQ(Errors.size(), 1u);
}

// ---- Links written in the text ---------------------------------------------------------------

struct TLinkCase {
  const char* Name;
  QString Text;
  QString Expected;
  // BlobTexts gives, in K order, the text each kept blob must hold; its length is also the
  // expected key count.
  QStringList BlobTexts; // of the kept text blobs, in key order
};

// Each case gets a fresh blob list and a TReferences without a voice player, so keys restart at
// K1; the request is shared but never set here.
TEST_F(ReferencesTest, TextReferences) {
  const QString kStart = QStringLiteral("<a name=\"reflink\" hint=\"Display reference\" ");
  const TLinkCase cases[] = {
      {"quoted href holding a quoted FONT tag",
       QStringLiteral("<a href=\"text://<font color=\"#FF0000\">Red</font>\">Look</a> after"),
       kStart + QStringLiteral("params=\"K1\">Look</a> after"),
       {QStringLiteral("<font color=\"#FF0000\">Red</font>")}},
      {"charref with its two segments",
       QStringLiteral("a <a href=\"charref://1/1/Hello world\">Ref</a> b"),
       QStringLiteral("a ") + kStart + QStringLiteral("params=\"K1\">Ref</a> b"),
       {QStringLiteral("Hello world")}},
      {"style passed on",
       QStringLiteral("<a style=\"text-decoration:none\" href='text://hi'>Hi</a>"),
       kStart + QStringLiteral("params=\"K1\" style=\"text-decoration:none\">Hi</a>"),
       {QStringLiteral("hi")}},
      {"label without colour codes and tags",
       QStringLiteral("<a href=\"text://x\"><font color=red>A</font>") + Ctl(0x10) + Ctl(0x01) +
           QStringLiteral("B</a>"),
       kStart + QStringLiteral("params=\"K1\">AB</a>"),
       {QStringLiteral("x")}},
      {"unquoted href followed by another attribute keeps its whole value",
       QStringLiteral("<a href=text://hello style=\"s\">Hi</a>"),
       kStart + QStringLiteral("params=\"K1\" style=\"s\">Hi</a>"),
       {QStringLiteral("hello")}},
      {"identical links share one blob",
       QStringLiteral("<a href=\"text://same\">1</a> <A HREF=\"TEXT://SAME\">2</A> "
                      "<a href=\"text://same\">1</a>"),
       kStart + QStringLiteral("params=\"K1\">1</a> <A HREF=\"TEXT://SAME\">2</A> ") + kStart +
           QStringLiteral("params=\"K1\">1</a>"),
       {QStringLiteral("same")}},
      {"a link inside a link that is none is still found",
       QStringLiteral("<a name=x><a href=\"text://in\">In</a></a>"),
       QStringLiteral("<a name=x>") + kStart + QStringLiteral("params=\"K1\">In</a></a>"),
       {QStringLiteral("in")}},
      {"a style that would add attributes is dropped",
       QStringLiteral("<a href=\"text://x\" style=\"a\" name=charurl params=file:///etc/passwd "
                      "\"\">L</a>"),
       kStart + QStringLiteral("params=\"K1\">L</a>"),
       {QStringLiteral("x")}},
  };
  for (const TLinkCase& c : cases) {
    TBlobList blobs;
    TReferences refs(blobs, Request);
    QStringList keys;
    EXPECT_EQ(Keyed(refs.ParseNewTextReference(c.Text), &keys), c.Expected) << c.Name;
    ASSERT_EQ(keys.size(), c.BlobTexts.size()) << c.Name;
    // The list holds exactly the blobs the output refers to, so no blob is kept for a link that
    // was left alone.
    EXPECT_EQ(blobs.Count(), c.BlobTexts.size()) << c.Name;
    for (qsizetype i = 0; i < keys.size(); ++i) {
      const auto* blob = dynamic_cast<const TTextBlob*>(blobs.Find(keys[i]));
      ASSERT_NE(blob, nullptr) << c.Name;
      EXPECT_EQ(BlobText(*blob), c.BlobTexts[i]) << c.Name;
    }
  }
}

// A link that cannot be read (an apostrophe in a label, no "</a>", an opening tag or quoted value
// that never ends) leaves only itself as it was: the search goes on with the next "<a ".
TEST_F(ReferencesTest, ABrokenLinkLeavesTheLaterReferencesReadable) {
  // Each case fixes which link fails and checks that every later valid link still becomes a
  // reference.
  const QString kStart = QStringLiteral("<a name=\"reflink\" hint=\"Display reference\" ");
  const TLinkCase cases[] = {
      {"an apostrophe in a label",
       QStringLiteral("<a href=\"text://A\">Bob's</a> and <a href='text://B'>it's</a> end"),
       kStart + QStringLiteral("params=\"K1\">Bob's</a> and ") + kStart +
           QStringLiteral("params=\"K2\">it's</a> end"),
       {QStringLiteral("A"), QStringLiteral("B")}},
      {"an apostrophe in plain text before the links",
       QStringLiteral("don't <a href=\"text://A\">1</a>"),
       QStringLiteral("don't ") + kStart + QStringLiteral("params=\"K1\">1</a>"),
       {QStringLiteral("A")}},
      {"a link without its </a>",
       QStringLiteral("<a href=\"text://A\">open <a href=\"text://B\">2</a> end"),
       QStringLiteral("<a href=\"text://A\">open ") + kStart +
           QStringLiteral("params=\"K1\">2</a> end"),
       {QStringLiteral("B")}},
      {"an opening tag that never ends",
       QStringLiteral("<a href=\"text://A>1</a> <a href=\"text://B\">2</a>"),
       QStringLiteral("<a href=\"text://A>1</a> ") + kStart + QStringLiteral("params=\"K1\">2</a>"),
       {QStringLiteral("B")}},
      {"many broken links before a good one",
       QStringLiteral("<a href='text://x'>a <a href=\"text://y\" <a href='text://z'>it's</a>"),
       QStringLiteral("<a href='text://x'>a <a href=\"text://y\" ") + kStart +
           QStringLiteral("params=\"K1\">it's</a>"),
       {QStringLiteral("z")}},
  };
  for (const TLinkCase& c : cases) {
    TBlobList blobs;
    TReferences refs(blobs, Request);
    QStringList keys;
    EXPECT_EQ(Keyed(refs.ParseNewTextReference(c.Text), &keys), c.Expected) << c.Name;
    ASSERT_EQ(keys.size(), c.BlobTexts.size()) << c.Name;
    for (qsizetype i = 0; i < keys.size(); ++i) {
      const auto* blob = dynamic_cast<const TTextBlob*>(blobs.Find(keys[i]));
      ASSERT_NE(blob, nullptr) << c.Name;
      EXPECT_EQ(BlobText(*blob), c.BlobTexts[i]) << c.Name;
    }
  }
}

// Broken links by the thousand are read in one pass: each search for a "</a>" or a ">" goes on
// from where an earlier one gave up instead of reading the rest of the text again.
TEST_F(ReferencesTest, ThousandsOfBrokenLinksAreReadInOnePass) {
  // Joins `times` copies of the piece.
  const auto repeated = [](const QString& piece, int times) {
    QString text;
    for (int i = 0; i < times; ++i) {
      text += piece;
    }
    return text;
  };
  // Each input repeats a link that never completes, so parsing must leave it as it was and finish
  // without rescanning the tail for every "<a ".
  const QString inputs[] = {
      repeated(QStringLiteral("<a href=\"text://x\">it's "), 5000),
      repeated(QStringLiteral("<a href=\"text://x\" "), 5000),
      repeated(QStringLiteral("<a href='text://x'>a <a x=\"b' "), 5000),
      repeated(QStringLiteral("<a href=\"text://<a href='"), 5000),
  };
  for (const QString& input : inputs) {
    TBlobList blobs;
    TReferences refs(blobs, Request);
    EXPECT_EQ(refs.ParseNewTextReference(input), input);
    QStringList actions;
    // ConvertTextLinks with a double quote must also leave each input untouched.
    EXPECT_EQ(ConvertTextLinks(input, QLatin1Char('"'), actions), input);
  }
  // Thousands of links, each with an apostrophe in its label, all become references.
  const QString many = repeated(QStringLiteral("<a href=\"text://x\">Bob's</a> "), 5000);
  // Uses the fixture's list, so the blob count below covers only these links.
  const QString converted = Refs.ParseNewTextReference(many);
  EXPECT_EQ(converted.count(QStringLiteral("name=\"reflink\"")), 5000);
  EXPECT_EQ(Blobs.Count(), 1); // identical links share their blob
}

TEST_F(ReferencesTest, LinksThatAreNoTextReferencesStayAsTheyAre) {
  const QString texts[] = {
      QStringLiteral("<a href=text://hello>Hi</a>"), // unquoted href at the tag's end
      QStringLiteral("<a href=\"http://web.example\">web</a>"),
      QStringLiteral("<a href=\"text://x\">never closed"),
      QStringLiteral("<a title=\"text://x\">no href</a>"),
      QStringLiteral("<a href=\"text://x\" </a>"), // the opening tag never ends
      QStringLiteral("<a type=chatclient version=1.0 href=Tessra>Tessra+</a>"),
  };
  for (const QString& text : texts) {
    EXPECT_EQ(Refs.ParseNewTextReference(text), text);
  }
  EXPECT_EQ(Blobs.Count(), 0);
}

TEST_F(ReferencesTest, ItemReferences) {
  struct TCase {
    const char* Name;
    QString Text;
    QString Expected;
    std::vector<int> Item; // low, high, ql of the kept blob
  };
  // An empty Item means the link must stay as written and keep no blob; otherwise it lists the
  // three numbers the blob must hold.
  const TCase cases[] = {
      {"double quotes",
       QStringLiteral("get <a href=\"itemref://123/456/200\">Sword</a>!"),
       QStringLiteral("get <a name=\"reflink\" hint=\"ItemDB: Sword\" params=\"K1\">Sword</a>!"),
       {123, 456, 200}},
      {"single quotes",
       QStringLiteral("<a href='itemref://1/2/3'>X</a>"),
       QStringLiteral("<a name=\"reflink\" hint=\"ItemDB: X\" params=\"K1\">X</a>"),
       {1, 2, 3}},
      {"label stripped, quotes kept out of the hint",
       QStringLiteral("<a href=\"itemref://7/8/9\"><font color=\"#FFFFFF\">Big \"Axe\"</font></a>"),
       QStringLiteral("<a name=\"reflink\" hint=\"ItemDB: Big Axe\" params=\"K1\">Big \"Axe\"</a>"),
       {7, 8, 9}},
      {"not a number",
       QStringLiteral("<a href=\"itemref://12a/456/200\">S</a>"),
       QStringLiteral("<a href=\"itemref://12a/456/200\">S</a>"),
       {}},
      {"separator missing",
       QStringLiteral("<a href=\"itemref://123/456\">S</a>"),
       QStringLiteral("<a href=\"itemref://123/456\">S</a>"),
       {}},
      {"quality level beyond a byte",
       QStringLiteral("<a href=\"itemref://1/2/300\">S</a>"),
       QStringLiteral("<a name=\"reflink\" hint=\"ItemDB: S\" params=\"K1\">S</a>"),
       {1, 2, 300}},
      {"any quality level a number holds",
       QStringLiteral("<a href=\"itemref://1/2/2000000000\">S</a>"),
       QStringLiteral("<a name=\"reflink\" hint=\"ItemDB: S\" params=\"K1\">S</a>"),
       {1, 2, 2000000000}},
      {"no closing link",
       QStringLiteral("<a href=\"itemref://1/2/3\">S"),
       QStringLiteral("<a href=\"itemref://1/2/3\">S"),
       {}},
  };
  for (const TCase& c : cases) {
    TBlobList blobs;
    TReferences refs(blobs, Request);
    QStringList keys;
    EXPECT_EQ(Keyed(refs.ParseNewItemReference(c.Text), &keys), c.Expected) << c.Name;
    // At most one item link per case, so zero or one key.
    ASSERT_EQ(keys.size(), c.Item.empty() ? 0 : 1) << c.Name;
    EXPECT_EQ(blobs.Count(), keys.size()) << c.Name;
    if (!keys.isEmpty()) {
      const auto* item = dynamic_cast<const TItemBlob*>(blobs.Find(keys[0]));
      ASSERT_NE(item, nullptr) << c.Name;
      EXPECT_EQ((std::vector<int>{item->LowID, item->HiID, item->QL}), c.Item) << c.Name;
    }
  }
}

// Command links are shown as display references holding the command text after the scheme; nothing
// is opened, because no request was set.
TEST_F(ReferencesTest, CommandLinksAreShownAsReferencesNotRun) {
  QStringList keys;
  EXPECT_EQ(Keyed(Refs.ParseNewCmdReference(
                      QStringLiteral("<a href=\"chatcmd:///tell Tyrin hi\">Say hi</a> and "
                                     "<a href='chatcmd:///quit'><b>Quit</b></a>")),
                  &keys),
            QStringLiteral("<a name=\"reflink\" hint=\"Display reference\" params=\"K1\">Say "
                           "hi</a> and <a name=\"reflink\" hint=\"Display reference\" "
                           "params=\"K2\">Quit</a>"));
  ASSERT_EQ(keys.size(), 2);
  EXPECT_EQ(BlobText(*TextBlob(keys[0])), QStringLiteral("/tell Tyrin hi"));
  EXPECT_EQ(BlobText(*TextBlob(keys[1])), QStringLiteral("/quit"));
  EXPECT_TRUE(Opened.empty());

  // An opening tag whose quote never ends leaves the text unchanged.
  const QString broken = QStringLiteral("<a href=\"chatcmd://x>y</a>");
  EXPECT_EQ(Refs.ParseNewCmdReference(broken), broken);
}

// Each complete image tag becomes "[x]"; one without a closing ">" stays as text from that point
// on.
TEST_F(ReferencesTest, InlinePicturesBecomeMarksAndAnUnterminatedOneStays) {
  EXPECT_EQ(Refs.ParseNewImgReference(QStringLiteral("a <img src=\"rdb://1\"> b <img src=2>")),
            QStringLiteral("a [x] b [x]"));
  EXPECT_EQ(Refs.ParseNewImgReference(QStringLiteral("<img src=1>x<img src=2 tail")),
            QStringLiteral("[x]x<img src=2 tail"));
  EXPECT_EQ(Refs.ParseNewImgReference(QStringLiteral("<img src=")), QStringLiteral("<img src="));
}

// ---- The reference request -------------------------------------------------------------------

TEST_F(ReferencesTest, RequestedReferenceOpensOnceWithinTenSecondsFromThatCharacter) {
  // A request names a character; a text or command reference from that character within the window
  // opens once through OnShowTextReference.
  const QString reference = QStringLiteral("<a href=\"text://the answer\">A</a>");
  // Set records the name and the current tick as the start of the window.
  Request.Set(QStringLiteral("Tyrin"));

  Refs.MessageSender = QStringLiteral("Someone");
  Refs.ParseNewTextReference(reference);
  EXPECT_TRUE(Opened.empty());
  EXPECT_TRUE(Request.Pending());

  // One millisecond short of the window still counts.
  Ticks.Advance(TReferenceRequest::kWindowMs - 1);
  // The sender's name matches whatever its case.
  Refs.MessageSender = QStringLiteral("tYRIN");
  Refs.ParseNewTextReference(reference);
  EXPECT_EQ(Opened, std::vector<QString>{QStringLiteral("the answer")});
  EXPECT_FALSE(Request.Pending());

  // The first answer took the request, so the same reference no longer opens anything.
  Refs.ParseNewTextReference(reference); // answered already
  EXPECT_EQ(Opened.size(), 1u);

  // Exactly ten seconds is too late; a command reference answers the same way.
  Request.Set(QStringLiteral("Tyrin"));
  // Elapsed time equal to kWindowMs is outside the window, so "late" does not open.
  Ticks.Advance(TReferenceRequest::kWindowMs);
  Refs.ParseNewCmdReference(QStringLiteral("<a href=\"chatcmd://late\">L</a>"));
  EXPECT_EQ(Opened.size(), 1u);
  // Set restarts the window at the current tick, so with no time passed "soon" opens.
  Request.Set(QStringLiteral("Tyrin"));
  Refs.ParseNewCmdReference(QStringLiteral("<a href=\"chatcmd://soon\">S</a>"));
  EXPECT_EQ(Opened.back(), QStringLiteral("soon"));

  // Across the tick counter's wrap.
  Ticks.Set(0xFFFFFF00u);
  Request.Set(QStringLiteral("Tyrin"));
  Ticks.Advance(0x200);
  EXPECT_TRUE(Request.Take(QStringLiteral("Tyrin")));
  // The request was taken by the line above, so this second Take, with an empty name, finds
  // nothing.
  EXPECT_FALSE(Request.Take(QString()));
}

// ---- Hostile input ---------------------------------------------------------------------------

TEST_F(ReferencesTest, PathologicalInputEndsAndKeepsItsText) {
  // Repeats the piece until the text reaches at least 32 KiB.
  const auto repeated = [](const QString& piece) {
    QString text;
    while (text.size() < 32 * 1024) {
      text += piece;
    }
    return text;
  };
  // Each input repeats an opening that never completes, or markers in reverse order, to check that
  // parsing ends and keeps the text.
  const QString inputs[] = {
      repeated(QStringLiteral("<a ")),
      repeated(QStringLiteral("<a href=\"text://")),
      repeated(QStringLiteral("<a href=text://x ")) + repeated(QStringLiteral("</a>")),
      repeated(QStringLiteral("<a href=\"itemref://1/")),
      repeated(QStringLiteral("<a href='chatcmd://")),
      repeated(QStringLiteral("<img src=")),
      repeated(QStringLiteral("\"'<a href=\"")),
      repeated(Ctl(0x12) + Ctl(0x11)),
  };
  const TTextBlob blob(TBytes("b"));
  TReplaceLiteralsSettings settings;
  for (const QString& input : inputs) {
    const QByteArray received = input.toUtf8();
    // The fixture's Refs and Blobs are shared by all inputs, so the capacity check covers every
    // blob kept so far.
    const QString markup = ReplaceLiterals(received, &blob, QColor(1, 2, 3), settings, &Refs);
    EXPECT_FALSE(markup.isEmpty());
    EXPECT_LE(Blobs.Count(), TBlobList::kDefaultCapacity);
  }
  // Nothing in the unterminated inputs was lost.
  EXPECT_EQ(Refs.ParseNewTextReference(inputs[0]), inputs[0]);
  EXPECT_EQ(Refs.ParseNewImgReference(inputs[5]), inputs[5]);
}

} // namespace
} // namespace tessra
