/*
 * Checks that TRtfReader turns RTF bytes into a QTextDocument. Each test reads bytes through Read
 * into a fresh document with a fixed default font. It then compares the plain text from Text, the
 * runs from Describe, or the look of one piece from LookOf with what is expected. A look is the
 * shared StyleParts plus a point size, and the size appears only when it differs from
 * kDefaultPoints, so plain default-sized text has an empty look. Table-driven cases cover escapes,
 * code pages, Unicode and destinations; other tests cover group-scoped formats, fixture files,
 * refusals that leave the target untouched, and cut-off or random input.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include "common/ChatException.h"
#include "references/RtfReader.h"
#include "references/RtfTestSupport.h"

namespace tessra {
namespace {

// Look leaves out a size equal to this, so it must match the size Read sets, or plain text would
// show a pt= part.
constexpr double kDefaultPoints = 10;

// Every document gets Arial at kDefaultPoints before reading, so any format the reader leaves
// unset falls back to a known font.
std::unique_ptr<QTextDocument> Read(const QByteArray& rtf) {
  auto document = std::make_unique<QTextDocument>();
  document->setDefaultFont(QFont(QStringLiteral("Arial"), int(kDefaultPoints)));
  // Refused input throws TChatException; this helper does not catch it, so it reaches the calling
  // test.
  TRtfReader::Read(rtf, *document);
  return document;
}

// The text with paragraphs as "\n" and every other character as it is stored.
QString Text(const QTextDocument& document) {
  // toRawText keeps characters as stored, so the U+2028 from \line and non-breaking spaces
  // survive, while toPlainText would turn them into newlines and spaces. Only the paragraph
  // separator is mapped to a newline.
  return document.toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

// How a character looks: "fg=#rrggbb bg=#rrggbb b i u s pt=N", each part only when it differs
// from plain text in the document's default font.
QString Look(const QTextCharFormat& format) {
  // StyleParts covers colours, bold, italic, underline and strike-out. The size is added only when
  // it is set and differs from the default: \fs40 is 20 pt and gives pt=20, while a format without
  // the property adds nothing.
  QStringList parts = test::StyleParts(format);
  if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() != kDefaultPoints) {
    parts << "pt=" + QString::number(format.fontPointSize());
  }
  // A format with nothing to report gives an empty string, which Describe prints as <> and LookOf
  // returns as "".
  return parts.join(u' ');
}

// The document as runs of equally looking text: "<look>text<look>text|<look>text", "|" between
// paragraphs.
QString Describe(const QTextDocument& document) {
  // No Look result can be "none", so the first run of every non-empty paragraph is marked, even
  // when it is plain (<>).
  return test::DescribeRuns(document, Look, QStringLiteral("none"));
}

// The look of a piece of text, which must be the same for each of its characters.
QString LookOf(const QTextDocument& document, const QString& needle) {
  // Only the first occurrence is checked. Positions in Text match document positions because each
  // paragraph separator stays one character.
  const qsizetype start = Text(document).indexOf(needle);
  if (start < 0) {
    return QStringLiteral("<missing>");
  }
  // QTextCursor needs a non-const document; here it only reads formats.
  QTextCursor cursor(const_cast<QTextDocument*>(&document));
  QString look;
  for (qsizetype i = 0; i < needle.size(); ++i) {
    // A cursor reports the format of the character before its position, so position start+i+1
    // gives the character at start+i. For a needle at 0 of length 3, positions 1, 2 and 3 are
    // read.
    cursor.setPosition(int(start + i + 1));
    const QString here = Look(cursor.charFormat());
    if (i == 0) {
      look = here;
    } else if (here != look) {
      return QStringLiteral("<mixed>");
    }
  }
  return look;
}

// Only the text is compared here, so formatting is ignored. The space after \ansi in body closes
// that control word and never reaches the text.
TEST(RtfReader, TextOfControlWordsEscapesAndDestinations) {
  struct TCase {
    const char* Name;
    QByteArray Rtf;
    QString Text;
  };
  const auto body = [](const char* text) { return QByteArray("{\\rtf1\\ansi ") + text + "}"; };
  const TCase cases[] = {
      {"escaped braces and backslash", body(R"(a\\b\{c\})"), u"a\\b{c}"_qs},
      {"tab, line and paragraph", body(R"(one\tab two\line three\par four)"),
       u"one\ttwo\u2028three\nfour"_qs},
      {"special characters", body(R"(\~\-\_\emdash\bullet\lquote x\rquote)"),
       u"\u00A0\u00AD\u2011\u2014\u2022\u2018x\u2019"_qs},
      {"hex bytes in Windows-1252", body(R"(\'e9\'80\'C9)"), u"\u00E9\u20AC\u00C9"_qs},
      {"hex bytes in the document's code page", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0}",
       u"\u041F\u0440"_qs},
      {"hex bytes in the font's character set",
       R"({\rtf1\ansi{\fonttbl{\f0\fcharset0 A;}{\f1\fcharset204 B;}}\f1\'cf\f0\'cf})",
       u"\u041F\u00CF"_qs},
      {"double-byte characters",
       R"({\rtf1\ansi{\fonttbl{\f0\fcharset128 MS Gothic;}}\f0\'82\'a0\'82\'a2})",
       u"\u3042\u3044"_qs},
      {"an unknown code page reads as Windows-1252", "{\\rtf1\\ansi\\ansicpg99999 \\'e9}",
       u"\u00E9"_qs},
      {"\\u skips one fallback character", body(R"(\u8364?x)"), u"\u20ACx"_qs},
      {"\\uc0 skips none", body(R"(\uc0\u8364 x)"), u"\u20ACx"_qs},
      {"\\uc2 skips two hex bytes", body(R"(\uc2\u1055\'cf\'cfx)"), u"\u041Fx"_qs},
      {"a fallback hex byte", body(R"(\u8364\'80x)"), u"\u20ACx"_qs},
      {"a negative \\u", body(R"(\u-4064?)"), u"\uF020"_qs},
      {"a surrogate pair", body(R"(\u-10179?\u-8704?)"), u"\U0001F600"_qs},
      {"a surrogate pair the LibreOffice way", body(R"(\uc0 \u55357\uc1 \u56832\'3f end)"),
       u"\U0001F600 end"_qs},
      {"a lone surrogate", body(R"(\uc0\u55357 x)"), u"\uFFFDx"_qs},
      {"huge \\u values", body(R"(\u99999999999999?a\u-99999?b)"), u"\uFFFDa\uFFFDb"_qs},
      {"\\u beyond 16 bits", body(R"(\u128512?)"), u"\U0001F600"_qs},
      {"\\u0 and control characters", body("a\\u0?b\\u10?c\x01\x7f"), u"abc\x7f"_qs},
      {"fallback stops at the group's end", body(R"({\uc3\u8364}ab)"), u"\u20ACab"_qs},
      {"broken hex escapes", body(R"(a\'zz\'4)"), u"azz4"_qs},
      {"ignorable destination", body(R"(a{\*\unknown b{c}}d)"), u"ad"_qs},
      {"non-text destinations",
       body(R"({\info{\title T}}{\stylesheet{\s0 Normal;}}{\header H}{\pict\pngblip 89504e}x)"),
       u"x"_qs},
      {"binary data", body("{\\pict\\bin5 {}}\\x}y"), u"y"_qs},
      {"unknown control words", body(R"(\foo123 a\zzz b\x-5 c)"), u"abc"_qs},
      {"unknown groups keep their text", body(R"({\mystery shown})"), u"shown"_qs},
      {"a field shows its result", body(R"({\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}})"),
       u"link"_qs},
      {"raw line breaks are no text", body("a\r\nb"), u"ab"_qs},
      {"backslash and line break is a paragraph", body("a\\\nb"), u"a\nb"_qs},
      {"the last \\par ends the last paragraph", body(R"(a\par)"), u"a"_qs},
      {"an empty last paragraph", body(R"(a\par\par)"), u"a\n"_qs},
      {"an overlong control word", body(R"(\abcdefghijklmnopqrstuvwxyzabcdefghijklmn x)"), u"x"_qs},
      {"a minus that is not a parameter", body(R"(\b-x)"), u"-x"_qs},
      {"a table's cells and rows", body(R"(\trowd\intbl A\cell B\cell\row C)"), u"A\tB\t\nC"_qs},
      {"text after the document is ignored", "{\\rtf1 a}}b{c", u"a"_qs},
      {"leading white space", " \r\n{\\rtf1 a}", u"a"_qs},
      {"a bare header", "{\\rtf", u""_qs},
  };
  // SCOPED_TRACE adds the case name to any failure inside the loop.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case reads into a new document, so no state carries over from one case to the next.
    EXPECT_EQ(Text(*Read(c.Rtf)), c.Text);
  }
}

TEST(RtfReader, CharacterFormatsFollowGroupsAndResets) {
  const auto document = Read(
      R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;})"
      R"(p{\b b{\i bi}}\b0 {\ul u\ul0 n\ul x\ulnone y\uldb d\ulc2 z}{\cf1 r\cf0 a\cf9 o\cf2 c\cf a})"
      R"({\cb2 k\highlight1 h\highlight0 n}{\chcbpat1 s}{\fs40 L\fs0 D\fs999999 H}{\strike t\strike0 })"
      R"({\b\i\ul\cf1\fs30 \plain z}\par e})");
  EXPECT_EQ(Describe(*document),
            "<>p<b>b<b i>bi<u>u<>n<u>x<>y<u>dz<fg=#ff0000>r<>ao<fg=#0000ff>c<>a<bg=#0000ff>k"
            "<bg=#ff0000>h<>n<bg=#ff0000>s<pt=20>L<>D<pt=1638>H<s>t<>z|<>e");
}

// This fixture sets 8 pt throughout, so every piece, even uncoloured text, carries pt=8. The
// escaped braces and backslash must come out as literal characters.
TEST(RtfReader, RichEditFileReadsWithTextAndColours) {
  const auto document = Read(test::RtfFixture("richedit-item.rtf"));
  EXPECT_EQ(Text(*document), u"Blade of the Ancients\nQuality:\t300\n"
                             u"\u041F\u0440\u0438\u0432\u0435\u0442, Gr\u00FC\u00DFe \u2713\n"
                             u"See {notes} in C:\\refs"_qs);
  EXPECT_EQ(LookOf(*document, "Blade of the Ancients"), "fg=#ffff00 b pt=8");
  EXPECT_EQ(LookOf(*document, "Quality:"), "fg=#63e0ff pt=8");
  EXPECT_EQ(LookOf(*document, "300"), "fg=#ffffff pt=8");
  EXPECT_EQ(LookOf(*document, u"\u041F\u0440\u0438\u0432\u0435\u0442"_qs), "fg=#9c9cff pt=8");
  // No fg part here: this text has no foreground brush of its own, only the size.
  EXPECT_EQ(LookOf(*document, u", Gr\u00FC\u00DFe \u2713"_qs), "pt=8");
  EXPECT_EQ(LookOf(*document, "See {notes} in C:\\refs"), "bg=#ffff00 i pt=8");
}

// Both fixtures leave the text at the default size, so only "big" shows a pt part. lo-item sets
// its sizes in the text and shows pt=12.
TEST(RtfReader, LibreOfficeFilesReadWithTextAndColours) {
  // These two leave the size to their style sheet, which is skipped: the text keeps the
  // document's default size.
  const auto colours = Read(test::RtfFixture("lo-colours.rtf"));
  EXPECT_EQ(Text(*colours), "Red text then green text and blue text.\n"
                            "Bold italic underlined big marked\n"
                            "Rename Me {braces} and back\\slash");
  EXPECT_EQ(LookOf(*colours, "Red text"), "fg=#ff0000");
  // Between the coloured runs the text has no colour, no style and no size of its own.
  EXPECT_EQ(LookOf(*colours, " then "), "");
  EXPECT_EQ(LookOf(*colours, "green text"), "fg=#00aa00");
  EXPECT_EQ(LookOf(*colours, "blue text"), "fg=#0000ff");
  EXPECT_EQ(LookOf(*colours, "Bold"), "b");
  EXPECT_EQ(LookOf(*colours, "italic"), "i");
  EXPECT_EQ(LookOf(*colours, "underlined"), "u");
  EXPECT_EQ(LookOf(*colours, "big"), "pt=20");
  EXPECT_EQ(LookOf(*colours, "marked"), "bg=#ffff00");
  EXPECT_EQ(LookOf(*colours, "Rename Me"), "fg=#9c9cff");

  const auto unicode = Read(test::RtfFixture("lo-unicode.rtf"));
  EXPECT_EQ(Text(*unicode), u"Gr\u00FC\u00DFe \u2713\n"
                            u"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440 "
                            u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC\n"
                            u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8 \U0001F600 end"_qs);
  EXPECT_EQ(LookOf(*unicode, u"Gr\u00FC\u00DFe \u2713"_qs), "fg=#cc6600");
  EXPECT_EQ(LookOf(*unicode, u"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440"_qs),
            "fg=#336699");
  EXPECT_EQ(LookOf(*unicode, u"\u65E5\u672C\u8A9E"_qs), "fg=#008080");
  // The emoji and the text after it carry no colour and keep the default size.
  EXPECT_EQ(LookOf(*unicode, u" \U0001F600 end"_qs), "");

  const auto item = Read(test::RtfFixture("lo-item.rtf"));
  // U+2028 is a line break inside the third paragraph, not the end of a paragraph.
  EXPECT_EQ(Text(*item), u"Blade of the Ancients\nQuality:\t300\nLine one\u2028line two"_qs);
  EXPECT_EQ(LookOf(*item, "Blade of the Ancients"), "fg=#ffff00 b pt=12");
  EXPECT_EQ(LookOf(*item, "Quality:"), "fg=#63e0ff pt=12");
  EXPECT_EQ(LookOf(*item, "300"), "fg=#ffffff i pt=12");
}

// Refused input must throw TChatException with exactly the expected message and must leave the
// target document as it was. The "kept" text set before each case is checked afterwards.
TEST(RtfReader, RefusesWhatIsNoRtfDocumentAndLeavesTheDocumentAlone) {
  struct TCase {
    const char* Name;
    QByteArray Data;
    const char* Error;
  };
  // The header's own group plus kMaxGroupDepth more opening braces is kMaxGroupDepth+1 levels
  // deep, the smallest depth that is refused.
  const QByteArray deep = "{\\rtf1 " + QByteArray(TRtfReader::kMaxGroupDepth, '{') + "x";
  // Anything that does not begin with the "{\rtf" header is not RTF, and that includes a header
  // cut off early. The depth cases cover balanced groups, unclosed groups and groups inside an
  // ignorable destination, so depth is counted even where the text is being skipped.
  const TCase cases[] = {
      {"empty", "", "Not an RTF document"},
      {"plain text", "hello {\\rtf1 x}", "Not an RTF document"},
      {"no backslash", "{rtf1 x}", "Not an RTF document"},
      {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11), "Not an RTF document"},
      {"a cut-off header", "{\\rt", "Not an RTF document"},
      {"one group too many", deep, "RTF document nests groups too deeply"},
      {"1000 nested groups", "{\\rtf1 " + QByteArray(1000, '{') + QByteArray(1000, '}') + "}",
       "RTF document nests groups too deeply"},
      {"100000 nested groups", "{\\rtf1 " + QByteArray(100000, '{'),
       "RTF document nests groups too deeply"},
      {"deep inside an ignored destination", "{\\rtf1 {\\*\\x " + QByteArray(100000, '{'),
       "RTF document nests groups too deeply"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QTextDocument document;
    document.setPlainText(QStringLiteral("kept"));
    try {
      TRtfReader::Read(c.Data, document);
      // Getting here means Read returned normally, which counts as a failure for every case in
      // this table.
      ADD_FAILURE() << "no error";
    } catch (const TChatException& e) {
      EXPECT_STREQ(e.what(), c.Error);
    }
    // This is checked after the exception too, so a refusal cannot leave a partly read document
    // behind.
    EXPECT_EQ(document.toPlainText(), "kept");
  }
  // One group less than the limit is fine.
  EXPECT_EQ(Text(*Read("{\\rtf1 " + QByteArray(TRtfReader::kMaxGroupDepth - 1, '{') + "x")), "x");
}

TEST(RtfReader, DamagedFilesGiveSaneDocuments) {
  // Every cut-off version of real files: the text read so far, never more.
  for (const char* name : {"richedit-item.rtf", "lo-colours.rtf", "lo-unicode.rtf"}) {
    SCOPED_TRACE(name);
    const QByteArray full = test::RtfFixture(name);
    // The text length of the full read is the upper bound for every prefix.
    const qsizetype fullLength = Text(*Read(full)).size();
    // Cuts start at 5 bytes, which is exactly "{\rtf", a bare header that reads as empty. Shorter
    // prefixes are refused as cut-off headers. Every longer prefix must read without throwing.
    for (qsizetype cut = 5; cut < full.size(); ++cut) {
      const auto document = Read(full.left(cut));
      // ASSERT ends the whole test at the first prefix that yields more text than the complete
      // file; cut names that prefix's length.
      ASSERT_LE(Text(*document).size(), fullLength) << cut;
    }
  }

  // Missing closing braces keep the text and its formats.
  EXPECT_EQ(Describe(*Read(R"({\rtf1 {\b a{\i b)")), "<b>a<b i>b");

  // Random bytes after the header, binary data included, and with many RTF characters mixed in.
  std::mt19937 random(20261210);
  // Backslash appears three times, next to braces, a quote, letters, digits, minus and two high
  // bytes, so control words, hex escapes and groups form often.
  const char alphabet[] = "{}\\\\\\'*ubcfl0123456789- ;abcdefxyz\x80\xff";
  for (int round = 0; round < 200; ++round) {
    QByteArray data = "{\\rtf1 ";
    // Each round writes up to 3999 bytes. Even rounds use any byte; odd rounds draw from alphabet,
    // with sizeof - 1 leaving out its terminating NUL.
    const int length = int(random() % 4000);
    for (int i = 0; i < length; ++i) {
      data += round % 2 == 0 ? char(random() & 0xFF) : alphabet[random() % (sizeof alphabet - 1)];
    }
    // Only TChatException is caught, so any other exception or a crash still fails the test.
    try {
      Read(data);
    } catch (const TChatException& e) {
      // Random braces never nest this deep.
      ADD_FAILURE() << e.what();
    }
  }

  // A binary length beyond the data, and parameters beyond any number type.
  EXPECT_EQ(Text(*Read("{\\rtf1 a{\\pict\\bin999999999999 abc}d")), "a");
  EXPECT_EQ(Describe(*Read("{\\rtf1{\\colortbl;\\red99999999999\\green-5\\blue3;}"
                           "\\cf1 a\\cf-1 b\\cf99999999999999 c\\uc-4\\u8364 d}")),
            u"<fg=#ff0003>a<>bc\u20ACd"_qs);
}

} // namespace
} // namespace tessra
