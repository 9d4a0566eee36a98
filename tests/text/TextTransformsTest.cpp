/*
 * Tests ReplaceLiterals, the pipeline for received text, and its parts: table sizes, emoticons
 * around addresses, tags and entities, colour-code adaptation, and the order of the
 * reference-parser steps. It also covers the colour hex helpers, mark-up escaping and tag
 * stripping, placeholder round trips, and the escaping of outgoing text with the client tag.
 * Literals calls ReplaceLiterals without reference parsers and builds the settings from its
 * arguments, so most cases give only the received bytes and the expected HTML.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QColor>
#include <QPalette>
#include <QString>

#include "text/ColorCodes.h"
#include "text/ColorPalettes.h"
#include "text/Emoticons.h"
#include "text/ReferenceParsers.h"
#include "text/TextTransforms.h"

namespace tessra {
namespace {

// Control characters written into test texts.
QString Ctl(std::initializer_list<char16_t> codes) {
  // Builds the string one UTF-16 unit at a time, so NUL and other control characters can be
  // written where a literal would end or be hard to read.
  QString text;
  for (const char16_t code : codes) {
    text += QChar(code);
  }
  return text;
}

QString Literals(const QByteArray& received, std::optional<QColor> messageColor = std::nullopt,
                 std::optional<QColor> background = std::nullopt, bool emoticons = true) {
  // Only the emoticon switch and the background colour are set; all other settings keep their
  // defaults.
  TReplaceLiteralsSettings settings;
  settings.ParseEmoticons = emoticons;
  settings.BackgroundColor = background;
  return ReplaceLiterals(received, nullptr, messageColor, settings);
}

TEST(TextTransformsTables, HaveTheirSizesAndOrder) {
  // These sizes pin the tables, so adding or removing an entry fails here.
  EXPECT_EQ(ColorCodeTable().size(), 37u);
  EXPECT_EQ(EmoticonTable().size(), 120u);
  EXPECT_EQ(DefaultColorPalette().size(), 40u);
  EXPECT_EQ(SystemColorPalette().size(), 30u);
  for (const TSystemColorCell& cell : SystemColorPalette()) {
    // No system palette cell may use system index 25.
    EXPECT_NE(cell.SystemIndex, 25) << cell.Name;
  }
  // Every picture has codes, and the first code of each is the one the picker inserts.
  const std::vector<QString> firstCodes = {":-)", ":-D", ";-)", ":-P",  "8-)", ":-O",
                                           ":-(", ":-S", ":-[", ":'-(", ":-|", ":-@"};
  // firstCodes lists one code per picture in index order. FirstEmoticonCode gives an empty string
  // for 12 and for -1.
  for (int picture = 0; picture < kEmoticonPictureCount; ++picture) {
    EXPECT_EQ(FirstEmoticonCode(picture), firstCodes[std::size_t(picture)]);
  }
  EXPECT_EQ(FirstEmoticonCode(12), QString());
  EXPECT_EQ(FirstEmoticonCode(-1), QString());
}

struct TLiteralsCase {
  const char* Name;
  QByteArray Received;
  QString Expected;
};

TEST(ReplaceLiterals, EmoticonsAddressesAndEntities) {
  // ":Oo" shows that table order decides: ":O" matches first and takes the "O" that a longer code
  // could have used. Capital schemes are protected without regard to case and restored in lower
  // case. "(QL 8)" inside the hint attribute stays text, but in the link text it becomes a
  // picture. After an unclosed "<", no code is replaced.
  const std::vector<TLiteralsCase> cases = {
      {"smile", "hi :)", "hi <img index=\"0\">"},
      {"cool in ordinary text", "that is 8) right", "that is <img index=\"4\"> right"},
      {"earlier code consumes a longer one", ":Oo", "<img index=\"5\">o"},
      {"address keeps its :/", "see http://tessra.example/a/b", "see http://tessra.example/a/b"},
      {"scheme in capitals comes back in lower case", "HTTP://TESSRA.EXAMPLE/ :D",
       "http://TESSRA.EXAMPLE/ <img index=\"1\">"},
      {"https address is protected too", "https://tessra.example/", "https://tessra.example/"},
      {"other schemes", "<a href=\"itemref://1/2/3\">x</a> chatcmd://a",
       "<a href=\"itemref://1/2/3\">x</a> chatcmd://a"},
      {"entity end is no wink", "a &lt;) b &gt;) &amp;)", "a &lt;) b &gt;) &amp;)"},
      {"tags pass through", "<font color=\"#FF0000\">red</font>",
       "<font color=\"#FF0000\">red</font>"},
      {"quot becomes a quote", "say &quot;x&quot; &QUOT;", "say \"x\" \""},
      {"line breaks", "one\r\ntwo\nthree", "one<br>two<br>three"},
      {"placeholder characters in the text survive", QByteArray("a\x17\x19 b\x17\x17\x1E"),
       QStringLiteral("a") + Ctl({0x17, 0x19}) + QStringLiteral(" b") + Ctl({0x17, 0x17, 0x1E})},
      {"no picture inside a tag, where it would end the tag early",
       "<a hint=\"Sword (QL 8)\">Sword (QL 8)</a> :)",
       "<a hint=\"Sword (QL 8)\">Sword (QL <img index=\"4\"></a> <img index=\"0\">"},
      {"an unterminated tag swallows the rest, pictures included", "a :) <b :)",
       "a <img index=\"0\"> <b :)"},
      {"crying and backslash", ":'( :-\\", "<img index=\"9\"> <img index=\"10\">"},
      {"with case: :p and :P both, :d is no grin", ":p :P :d",
       "<img index=\"3\"> <img index=\"3\"> :d"},
  };
  for (const TLiteralsCase& c : cases) {
    EXPECT_EQ(Literals(c.Received), c.Expected) << c.Name;
  }
  // With emoticon parsing off, every code passes through unchanged.
  EXPECT_EQ(Literals("hi :) 8)", std::nullopt, std::nullopt, false), "hi :) 8)");
}

// No picture is put inside an address of any scheme: it would cut the address short where the
// console finds it, and what a click opens would no longer be what the line shows.
TEST(ReplaceLiterals, NoEmoticonInsideAnyAddress) {
  // An address runs up to the next space, so the ")" inside it stays text and the "=/" after the
  // space becomes a picture. "gopher:host" counts as an address because a letter that begins no
  // code follows the colon. After "lol:", "ok:" and "note:", the codes still become pictures.
  // "10:30" is no address, because a scheme must start with a letter.
  const std::vector<TLiteralsCase> cases = {
      {"file address", "see file:///etc/passwd :)", "see file:///etc/passwd <img index=\"0\">"},
      {"mail address with a field", "mailto:x@example.com?attach=/etc/passwd end :(",
       "mailto:x@example.com?attach=/etc/passwd end <img index=\"6\">"},
      {"news address", "news:x?attach=/etc/passwd", "news:x?attach=/etc/passwd"},
      {"any scheme with two slashes", "veyra-admin://a=/b:/c", "veyra-admin://a=/b:/c"},
      {"a scheme and a word", "gopher:host=)x", "gopher:host=)x"},
      {"address up to the next space", "(http://x.example/a:/b) =/",
       "(http://x.example/a:/b) <img index=\"10\">"},
      {"ampersands inside the address", "mailto:x@example.com?subject=a&amp;body=:)",
       "mailto:x@example.com?subject=a&amp;body=:)"},
      {"a smile after a word and a colon is still a smile", "lol:) ok:D note:P",
       "lol<img index=\"0\"> ok<img index=\"1\"> note<img index=\"3\">"},
      {"a time is no address but keeps its digits", "at 10:30 :)", "at 10:30 <img index=\"0\">"},
  };
  for (const TLiteralsCase& c : cases) {
    EXPECT_EQ(Literals(c.Received), c.Expected) << c.Name;
  }
}

TEST(ReplaceLiterals, ColourCodesSwitchBackAndBackgroundText) {
  const QColor message(0x11, 0x22, 0x33);
  // The code 10 04 switches to cyan and 12 switches back to the message colour. Each switch first
  // closes the current font.
  QByteArray received("\x10\x04"
                      "cyan\x12"
                      "back");
  EXPECT_EQ(Literals(received, message),
            "</font><font color=\"#00FFFF\">cyan</font><font color=\"#112233\">back");

  // Text written in the background colour is shown in the message colour, in all three forms.
  const QColor black(0, 0, 0);
  // The double-quoted, single-quoted and unquoted attribute forms are each rewritten to the
  // double-quoted message colour.
  EXPECT_EQ(Literals("<font color=\"#000000\">a</font><font color='#000000'>b</font>"
                     "<font color=#000000>c</font>",
                     message, black),
            "<font color=\"#112233\">a</font><font color=\"#112233\">b</font>"
            "<font color=\"#112233\">c</font>");
  // Hex digits are compared without case; without a background colour nothing changes.
  EXPECT_EQ(Literals("<font color=\"#abcdef\">x", message, QColor(0xAB, 0xCD, 0xEF)),
            "<font color=\"#112233\">x");
  EXPECT_EQ(Literals("<font color=\"#000000\">x", message), "<font color=\"#000000\">x");

  // The game's grey font start is removed.
  EXPECT_EQ(Literals("<font color='F0F0F0'>x<FONT COLOR='f0f0f0'>y", message), "xy");
}

// Records the order of the reference steps and marks the text at each.
class TRecordingParsers : public TReferenceParsers {
public:
  std::vector<std::string> Calls;
  bool SawNoBlob = false;

  // Appends a smile, so the result shows that emoticons are replaced after this step.
  QString ParseReferences(const QString& text, const TBlob* blob) override {
    Calls.push_back("references");
    SawNoBlob = blob == nullptr;
    return text + QStringLiteral(" :)");
  }
  QString ParseNewImgReference(const QString& text) override {
    Calls.push_back("img");
    return text;
  }
  QString ParseNewTextReference(const QString& text) override {
    Calls.push_back("text");
    return text;
  }
  QString ParseNewItemReference(const QString& text) override {
    Calls.push_back("item");
    // Appends the 12 control character, which must later become a switch to the message colour.
    return text + Ctl({0x12});
  }
  QString ParseNewCmdReference(const QString& text) override {
    Calls.push_back("cmd");
    // Sees the decoded text with quotes already restored.
    EXPECT_TRUE(text.startsWith(QStringLiteral("\"\xC4\"")));
    return text;
  }
};

TEST(ReplaceLiterals, RunsTheReferenceStepsBeforeEmoticonsAndColours) {
  TRecordingParsers parsers;
  // The received bytes are &quot;, then Ä in UTF-8, then &quot;. The empty braces give default
  // settings, and the parsers are passed last.
  const QString result =
      ReplaceLiterals("&quot;\xC3\x84&quot;", nullptr, QColor(0xFF, 0, 0), {}, &parsers);
  // References come first, then img, text, item and cmd, all before emoticons and colours.
  EXPECT_EQ(parsers.Calls, (std::vector<std::string>{"references", "img", "text", "item", "cmd"}));
  EXPECT_TRUE(parsers.SawNoBlob);
  // The smile a reference step wrote became a picture, the 12 hex it wrote a font switch.
  EXPECT_EQ(result, QStringLiteral("\"\xC4\" <img index=\"0\"></font><font color=\"#FF0000\">"));
}

TEST(ReplaceLiterals, MessageMarkersWithoutParsersShowAsReferenceColour) {
  // The 11 character switches to the reference colour 9C9CFF, and 12 switches back to the message
  // colour.
  QByteArray received("a \x11item\x12 b");
  EXPECT_EQ(Literals(received, QColor(0, 0xFF, 0)),
            "a </font><font color=\"#9C9CFF\">item</font><font color=\"#00FF00\"> b");
  // The error handler converts with no message colour: 12 hex then keeps the outer colour.
  EXPECT_EQ(Literals(received), "a </font><font color=\"#9C9CFF\">item</font><font> b");
}

TEST(ColorCodes, HexNotationAndSwap) {
  EXPECT_EQ(ColorToHex(QColor(0x12, 0xAB, 0x0F)), "12AB0F");
  // Alpha is ignored: only the six RGB digits are written.
  EXPECT_EQ(ColorToHex(QColor(0x12, 0xAB, 0x0F, 0x40)), "12AB0F");
  QPalette palette;
  palette.setColor(QPalette::Active, QPalette::Text, QColor(0xC0, 0xFF, 0xEE));
  EXPECT_EQ(ColorToHex(TColorValue::FromSystem(8), palette), "C0FFEE"); // clWindowText
  EXPECT_EQ(ColorToHex(TColorValue::FromRgb(0x00FF7F), palette), "00FF7F");

  // SwapRedBlue swaps the first and last digit pairs of a six-digit string. The five-, zero- and
  // seven-character strings come back unchanged.
  const std::vector<std::pair<QString, QString>> swaps = {{"112233", "332211"},
                                                          {"ABCDEF", "EFCDAB"},
                                                          {"12345", "12345"},
                                                          {"", ""},
                                                          {"1234567", "1234567"}};
  for (const auto& [in, out] : swaps) {
    EXPECT_EQ(SwapRedBlue(in), out) << in.toStdString();
  }
}

TEST(ColorCodes, CodeOfColourAndColourOfCode) {
  // Duplicates give the earliest code; 00FF00 is the code 10 00 whose second character is NUL.
  EXPECT_EQ(FindTextColorCode(QColor(0xFF, 0, 0)), Ctl({0x10, 0x0C}));
  // The second character of this code is NUL, which is why the expectation is built with Ctl.
  EXPECT_EQ(FindTextColorCode(QColor(0, 0xFF, 0)), Ctl({0x10, 0x00}));
  EXPECT_EQ(FindTextColorCode(QColor(0x9C, 0x9C, 0xFF)), Ctl({0x11}));
  EXPECT_EQ(FindTextColorCode(QColor(0x12, 0x34, 0x56)), QString());
  // An invalid QColor has no code.
  EXPECT_EQ(FindTextColorCode(QColor()), QString());

  EXPECT_EQ(ColorOfTextCode(Ctl({0x10, 0x17})), QColor(0xFF, 0, 0));
  EXPECT_EQ(ColorOfTextCode(Ctl({0x11})), QColor(0x9C, 0x9C, 0xFF));
  // An unknown second character, a lone lead character and the lone 12 switch each give an invalid
  // colour.
  EXPECT_FALSE(ColorOfTextCode(Ctl({0x10, 0x99})).isValid());
  EXPECT_FALSE(ColorOfTextCode(Ctl({0x10})).isValid());
  EXPECT_FALSE(ColorOfTextCode(Ctl({0x12})).isValid());
  // Every table entry's code text reads back as that entry's colour.
  for (const TColorCodeEntry& entry : ColorCodeTable()) {
    EXPECT_EQ(ColorOfTextCode(ColorCodeText(entry)), QColor::fromRgb(entry.Rgb));
  }
}

TEST(ColorCodes, CodesAreReadAsPairsFromTheLeft) {
  // The message colour is black, so the 12 switch writes #000000. Each text is also checked
  // through StripColorCodes, which removes the same codes without writing fonts.
  const std::optional<QColor> message = QColor(0, 0, 0);
  struct TCase {
    const char* Name;
    QString Text;
    QString Adapted;
    QString Stripped;
  };
  const QString yellow = "</font><font color=\"#FFFF00\">";
  // 10 12 is read as one code, although 12 alone would be the message switch. An unknown pair is
  // kept by both functions, and a lead character at the very end is dropped by both.
  const std::vector<TCase> cases = {
      {"10 10 is one code, the 00 after it text", Ctl({0x10, 0x10, 0x00}), yellow + Ctl({0x00}),
       Ctl({0x00})},
      {"code 10 00", QStringLiteral("a") + Ctl({0x10, 0x00}) + "b",
       "a</font><font color=\"#00FF00\">b", "ab"},
      {"code 10 12 is not the 12 hex switch", Ctl({0x10, 0x12}) + "x",
       "</font><font color=\"#DFDF41\">x", "x"},
      {"unknown second character stays", Ctl({0x10, 0x21}) + "x", Ctl({0x10, 0x21}) + "x",
       Ctl({0x10, 0x21}) + "x"},
      {"a lead character at the end is dropped", QStringLiteral("x") + Ctl({0x10}), "x", "x"},
      {"the 12 hex switch", QStringLiteral("x") + Ctl({0x12}) + "y",
       "x</font><font color=\"#000000\">y", "xy"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(AdaptColors(c.Text, message, std::nullopt), c.Adapted) << c.Name;
    EXPECT_EQ(StripColorCodes(c.Text), c.Stripped) << c.Name;
  }
}

TEST(MarkupText, EscapeAndStripTags) {
  // Every "&" is escaped, including the one of an existing entity, so "&lt;" becomes "&amp;lt;".
  EXPECT_EQ(EscapeMarkup("&lt; \"a\" <b>&"), "&amp;lt; &quot;a&quot; &lt;b&gt;&amp;");
  // Each "<" through the next ">" is removed. A "<" with no ">" after it, or a ">" before any "<",
  // stays.
  const std::vector<std::pair<QString, QString>> strips = {
      {"a<b>c</b>d", "acd"},  {"x < y", "x < y"},
      {"<<a>b", "b"},         {"a<font color=\"#FF0000\">b", "ab"},
      {"no tags", "no tags"}, {"a>b<", "a>b<"},
  };
  for (const auto& [in, out] : strips) {
    EXPECT_EQ(StripTags(in), out) << in.toStdString();
  }
}

TEST(Emoticons, ProtectionRoundTripsAnyText) {
  // Besides every protected entity and scheme, the texts hold lead characters 17 of the message
  // itself: alone, doubled, and in front of placeholder codes. Protected text must contain no "<".
  const std::vector<QString> texts = {
      "&amp;&lt;&gt;&<> http://a itemref://b charref://c text://d chatcmd://e https://f",
      Ctl({0x17}),
      Ctl({0x17, 0x17, 0x19, 0x17}),
      QStringLiteral("x") + Ctl({0x17, 0x1E, 0x17, 0x30}),
  };
  for (const QString& text : texts) {
    EXPECT_EQ(RestoreSpecials(ProtectSpecials(text)), text) << text.toStdString();
    EXPECT_FALSE(ProtectSpecials(text).contains(QLatin1Char('<')));
  }
  // Protection ignores case; restoring writes the lower-case forms.
  EXPECT_EQ(RestoreSpecials(ProtectSpecials("&LT; ChatCmd://x")), "&lt; chatcmd://x");
}

TEST(OutgoingText, EscapesTypedTextAndRestoresGeneratedTags) {
  struct TCase {
    const char* Name;
    QString Composed;
    QByteArray Sent;
  };
  // Entities in the composed text are decoded and raw special characters are escaped. So "&lt;",
  // "&GT;" and "&quot;" are sent raw, "&amp;" is sent as "&amp;amp;", and typed control characters
  // are sent unchanged.
  const std::vector<TCase> cases = {
      {"typed special characters become entities", "a<b & \"c\">",
       "a&lt;b &amp; &quot;c&quot;&gt;"},
      {"typed entity names become raw characters", "&lt;&GT;&quot;&amp;", "<>\"&amp;amp;"},
      {"generated tags become real tags",
       EscapeMarkup("<font color=\"#FF0000\">") + "x<y" + EscapeMarkup("</font>"),
       "<font color=\"#FF0000\">x&lt;y</font>"},
      {"UTF-8", QStringLiteral("\u00C4\u20AC"), "\xC3\x84\xE2\x82\xAC"},
      {"a typed control character is no placeholder", Ctl({0x17, 0x1C}), "\x17\x1C"},
      {"an ampersand at the end", "a&", "a&amp;"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(PrepareOutgoingText(c.Composed), c.Sent) << c.Name;
  }
}

TEST(OutgoingText, ClientTagPrefix) {
  // An empty version is written as "unknown".
  EXPECT_EQ(FormatClientTag("1.2.3.4"),
            "<a type=chatclient version=1.2.3.4 href=Tessra>Tessra+</a>");
  EXPECT_EQ(FormatClientTag(""), "<a type=chatclient version=unknown href=Tessra>Tessra+</a>");
  // TESSRA_VERSION is pasted into the string literal, so it must expand to a string literal.
  EXPECT_TRUE(ClientTag().startsWith("<a type=chatclient version=" TESSRA_VERSION " "));
  // The prefix is sent as it stands; only the typed part is escaped.
  EXPECT_EQ(ComposeOutgoingMessage(FormatClientTag("1.0.0.0"), "<hi>"),
            "<a type=chatclient version=1.0.0.0 href=Tessra>Tessra+</a>&lt;hi&gt;");
}

} // namespace
} // namespace tessra
