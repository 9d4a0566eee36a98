// The one-pass scans of the received-text transforms against the plain form that replaces each
// placeholder, emoticon code and colour step in a pass of its own (SequentialTransforms): on real
// chat lines, on every code next to every other, and on many generated lines dense with codes,
// tags, addresses, entities and control characters, the two must give exactly the same text.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QString>

#include "text/ChatTextCodec.h"
#include "text/ColorCodes.h"
#include "text/Emoticons.h"
#include "text/SequentialTransforms.h"
#include "text/TextTransforms.h"

namespace tessra {
namespace {

// Lines as they arrive: game mark-up, item and character links, colour codes, addresses,
// entities, smileys, broken UTF-8.
const std::vector<QByteArray>& RealLines() {
  // Each line goes through both the byte-level ReplaceLiterals and, once decoded, the single
  // steps. Several lines put a code right after a letter, digit, entity or address, so the two
  // forms must agree on where a code may start and end.
  static const std::vector<QByteArray> kLines = {
      "hi :)",
      "that is 8) right",
      ":Oo",
      "see http://tessra.example/a/b",
      "HTTP://TESSRA.EXAMPLE/ :D",
      "https://tessra.example/",
      "<a href=\"itemref://1/2/3\">x</a> chatcmd://a",
      "a &lt;) b &gt;) &amp;)",
      "<font color=\"#FF0000\">red</font>",
      "say &quot;x&quot; &QUOT;",
      "one\r\ntwo\nthree",
      QByteArray("a\x17\x19 b\x17\x17\x1E"),
      "<a hint=\"Sword (QL 8)\">Sword (QL 8)</a> :)",
      "a :) <b :)",
      ":'( :-\\",
      ":p :P :d",
      "see file:///etc/passwd :)",
      "mailto:x@example.com?attach=/etc/passwd end :(",
      "news:x?attach=/etc/passwd",
      "veyra-admin://a=/b:/c",
      "gopher:host=)x",
      "(http://x.example/a:/b) =/",
      "mailto:x@example.com?subject=a&amp;body=:)",
      "lol:) ok:D note:P",
      "at 10:30 :)",
      QByteArray("\x10\x04"
                 "cyan\x12"
                 "back"),
      "<font color=\"#000000\">a</font><font color='#000000'>b</font><font color=#000000>c</font>",
      "<font color=\"#abcdef\">x",
      "<font color='F0F0F0'>x<FONT COLOR='f0f0f0'>y",
      QByteArray("a \x11item\x12 b"),
      "&quot;\xC3\x84&quot;",
      QByteArray("Selling <font color=\"#FFFF00\">\x10\x04"
                 "shiny</font> sword :) see http://shop.example/ &amp; ask me 8) \xC3\x84 ok\n"),
      QByteArray(":\x10\x17&\x17<=:o8\x11;\x12\xC3&lt;http:/:O\x10"),
      "<a href=\"text://<font color=#FFFF00>Tower raid</font><br>Meet at the gate =)\">Raid</a>",
      "<a href=\"charref://1/2/3\">Zarkov</a>: wts <a href=\"itemref://24570/24570/250\">"
      "Shield Generator</a> ;-) pst",
      "<div align=center><font color=#FFFF00>** Server restart in 5 minutes **</font></div>",
      "grats!!! =D =D =D :-P ;] 8-} :o@ =o\\ :'o( =-S",
      "lag :( :-( =( =-( :o( =o( ... :[ =[ :-| =| :-/",
      QByteArray("bad utf8 \xC3\x3F and \xC3\x95 and \xE4__ :-)"),
      "no smiley at all, just text about 8 players and a ratio of 3:2",
      "x=y; z=(1+2); 8=D :oS =oO",
      "&AMP;lt; &LT;) &gt:) &amp;;) &;)",
      "itemref://ITEMREF:// Text://chatCMD:// CharRef://x :)",
  };
  return kLines;
}

// Pieces the generated lines are made of: every character a code uses, tag and address parts,
// entities, control and placeholder characters, characters that fold to ASCII letters.
const std::vector<QByteArray>& Pieces() {
  // Built once, on the first call, by an immediately invoked lambda; every GeneratedLines call
  // then reads the same vector.
  static const std::vector<QByteArray> kPieces = [] {
    std::vector<QByteArray> pieces;
    // Single characters let generated lines assemble codes, tags and entities out of loose parts,
    // not only out of the whole pieces below.
    for (const char c : std::string(":=;8-o'O)(]}[|/\\@DPpSs <>&\"'#x ahtpcemrn\n\r")) {
      pieces.push_back(QByteArray(1, c));
    }
    // QByteArray(1, c) keeps a NUL byte as a one-byte array, where building from a char pointer
    // would give an empty one. A few of these values are printable characters, not control bytes.
    for (const char c : {'\x10', '\x11', '\x12', '\x17', '\x18', '\x19', '\x1A', '\x1B', '\x1E',
                         '\x1F', '\x22', '\x23', '\x00', '\x04', '\x35'}) {
      pieces.push_back(QByteArray(1, c));
    }
    // Built from char pointers, so each piece ends at its first NUL, and none contains one.
    // Address schemes come in several letter cases, and the font colour comes with and without
    // quotes or hash, once with only five hex digits. The last entries are multi-byte UTF-8, one
    // of them broken.
    for (const char* piece : {"http://",
                              "HTTPS://",
                              "https://",
                              "itemref://",
                              "CharRef://",
                              "text://",
                              "chatcmd://",
                              "mailto:",
                              "file:/",
                              "news:",
                              "gopher:",
                              "&lt;",
                              "&GT;",
                              "&amp;",
                              "&quot;",
                              "&QuOt;",
                              "<font color='F0F0F0'>",
                              "color=\"#000000\"",
                              "color='#000000'",
                              "color=#000000",
                              "color=#00000",
                              "<a href=\"",
                              "\">",
                              "</a>",
                              "<br>",
                              "\xC3\x84",
                              "\xC3\x3F",
                              "\xC5\xBF",
                              "\xE2\x84\xAA",
                              "\xC4\xB0",
                              "\xF0\x9F\x98\x80"}) {
      pieces.push_back(piece);
    }
    // Adding each table code whole makes complete codes common in generated lines, not only codes
    // that happen to be assembled from single characters.
    for (const TEmoticonCode& entry : EmoticonTable()) {
      pieces.push_back(entry.Code);
    }
    return pieces;
  }();
  return kPieces;
}

// The fixed seed gives the same lines on every run, so a failing line can be found again from its
// hex dump. Each line has 0 to 24 pieces, so empty lines are tested too; pick needs a non-empty
// piece list, which the literal entries above ensure.
std::vector<QByteArray> GeneratedLines(int count) {
  std::mt19937 random(20261213);
  const std::vector<QByteArray>& pieces = Pieces();
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 24);
  std::vector<QByteArray> lines;
  lines.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) {
    QByteArray line;
    for (int n = length(random); n > 0; --n) {
      line += pieces[pick(random)];
    }
    lines.push_back(line);
  }
  return lines;
}

// Every code next to every other, and each code at the ends, inside a tag and in an address.
std::vector<QString> CodeNeighbourhoods() {
  // For a table of N codes this gives N*N pairs plus five texts per code: the code bare, between
  // letters, in a tag attribute and its body, after an address, and between escaped angle
  // brackets.
  std::vector<QString> texts;
  for (const TEmoticonCode& first : EmoticonTable()) {
    const QString a = QString::fromLatin1(first.Code);
    for (const TEmoticonCode& second : EmoticonTable()) {
      texts.push_back(a + QString::fromLatin1(second.Code));
    }
    texts.push_back(a);
    texts.push_back(QStringLiteral("x") + a + QStringLiteral("x"));
    texts.push_back(QStringLiteral("<a hint=\"") + a + QStringLiteral("\">") + a +
                    QStringLiteral("</a>"));
    texts.push_back(QStringLiteral("http://x/") + a + QStringLiteral(" ") + a);
    texts.push_back(QStringLiteral("&lt;") + a + QStringLiteral("&gt;"));
  }
  return texts;
}

// Compares the one-pass ReplaceLiterals with the sequential form on the same bytes under six
// settings: emoticons on and off, each with no message colour, white, or black equal to the
// background. A failure is printed as hex because lines carry control bytes. An ASSERT failure
// returns only from this helper, so the caller goes on with the next line.
void ExpectSameLiterals(const QByteArray& line) {
  const std::optional<QColor> colours[] = {std::nullopt, QColor(0xFF, 0xFF, 0xFF),
                                           QColor(0x00, 0x00, 0x00)};
  for (const bool emoticons : {true, false}) {
    for (const std::optional<QColor>& message : colours) {
      TReplaceLiteralsSettings settings;
      settings.ParseEmoticons = emoticons;
      settings.BackgroundColor = QColor(0, 0, 0);
      ASSERT_EQ(ReplaceLiterals(line, nullptr, message, settings),
                sequential::ReplaceLiterals(line, message, QColor(0, 0, 0), emoticons))
          << line.toHex(' ').toStdString() << (emoticons ? " with" : " without") << " emoticons";
    }
  }
}

// Each step gets the output of the one-pass previous step, so a difference shows at the first step
// that differs rather than only at the end. InsertEmoticonsAndRestore must equal the sequential
// insert followed by the sequential restore.
void ExpectSameSteps(const QString& text) {
  const QString protectedText = ProtectSpecials(text);
  ASSERT_EQ(protectedText, sequential::ProtectSpecials(text)) << text.toStdString();
  const QString pictures = InsertEmoticons(protectedText);
  ASSERT_EQ(pictures, sequential::InsertEmoticons(protectedText)) << text.toStdString();
  ASSERT_EQ(RestoreSpecials(pictures), sequential::RestoreSpecials(pictures)) << text.toStdString();
  ASSERT_EQ(InsertEmoticonsAndRestore(protectedText), sequential::RestoreSpecials(pictures))
      << text.toStdString();
  // Each step also on text it was not made for.
  ASSERT_EQ(InsertEmoticons(text), sequential::InsertEmoticons(text)) << text.toStdString();
  ASSERT_EQ(RestoreSpecials(text), sequential::RestoreSpecials(text)) << text.toStdString();
  // AdaptColors is checked both with a message and a background colour and with neither, since
  // either argument may be absent.
  ASSERT_EQ(AdaptColors(text, QColor(0x11, 0x22, 0x33), QColor(0, 0, 0)),
            sequential::AdaptColors(text, QColor(0x11, 0x22, 0x33), QColor(0, 0, 0)))
      << text.toStdString();
  ASSERT_EQ(AdaptColors(text, std::nullopt, std::nullopt),
            sequential::AdaptColors(text, std::nullopt, std::nullopt))
      << text.toStdString();
}

// Both paths per line: the raw bytes through ReplaceLiterals, and the decoded text through each
// step.
TEST(TransformsEquivalence, RealLinesGiveTheSameMarkup) {
  for (const QByteArray& line : RealLines()) {
    ExpectSameLiterals(line);
    ExpectSameSteps(DecodeChatText(line));
  }
}

// Only the emoticon step, on protected text, as it runs in the received-text chain.
TEST(TransformsEquivalence, EveryCodeNextToEveryOtherGivesTheSamePictures) {
  for (const QString& text : CodeNeighbourhoods()) {
    const QString protectedText = ProtectSpecials(text);
    ASSERT_EQ(InsertEmoticons(protectedText), sequential::InsertEmoticons(protectedText))
        << text.toStdString();
  }
}

// 2000 generated lines, each compared three ways.
TEST(TransformsEquivalence, GeneratedLinesGiveTheSameMarkup) {
  for (const QByteArray& line : GeneratedLines(2000)) {
    ExpectSameLiterals(line);
    ExpectSameSteps(DecodeChatText(line));
    // fromLatin1 maps each byte to exactly one character, so control and high bytes reach the
    // steps as they are, unlike the decoded form above.
    ExpectSameSteps(QString::fromLatin1(line));
  }
}

} // namespace
} // namespace tessra
