#include <gtest/gtest.h>

#include <vector>

#include <QString>

#include "engine/BytesText.h"

namespace tessra {
namespace {

using namespace std::string_literals;

struct TConversionCase {
  const char* Name;
  TBytes Bytes;
  QString AsUtf8;
  QString AsLatin1;
};

// The same bytes read the two ways: where they differ is why the two conversions
// must never be swapped for one another.
TEST(BytesText, Utf8AndLatin1ReadTheSameBytesDifferently) {
  const std::vector<TConversionCase> cases = {
      {"plain ASCII", "Alice"s, QStringLiteral("Alice"), QStringLiteral("Alice")},
      {"empty", ""s, QString(), QString()},
      {"a zero byte inside", "a\0b"s, QString(QStringLiteral("a")) + QChar(0) + QLatin1Char('b'),
       QString(QStringLiteral("a")) + QChar(0) + QLatin1Char('b')},
      {"UTF-8 e acute", "\xC3\xA9"s, QString(QChar(0xE9)), QStringLiteral("\u00C3\u00A9")},
      {"a lone high byte", "\xE9"s, QString(QChar(0xFFFD)), QString(QChar(0xE9))},
  };
  for (const TConversionCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Utf8Text(c.Bytes), c.AsUtf8);
    EXPECT_EQ(Latin1Text(c.Bytes), c.AsLatin1);
  }
}

TEST(BytesText, TextRoundTripsThroughItsEncoding) {
  const QString wide = QStringLiteral("Zo\u00EB \u263A");
  EXPECT_EQ(Utf8Bytes(wide), "Zo\xC3\xAB \xE2\x98\xBA"s);
  EXPECT_EQ(Utf8Text(Utf8Bytes(wide)), wide);

  const QString narrow = QStringLiteral("Zo\u00EB");
  EXPECT_EQ(Latin1Bytes(narrow), "Zo\xEB"s);
  EXPECT_EQ(Latin1Text(Latin1Bytes(narrow)), narrow);
  // Only text that fits goes to Latin-1: what does not is lost.
  EXPECT_EQ(Latin1Bytes(QStringLiteral("\u263A")), "?"s);
}

TEST(BytesText, RawBytesCopyEveryByteUnchanged) {
  const TBytes bytes = "\0\xFF\x80z"s;
  const QByteArray array = RawByteArray(bytes);
  ASSERT_EQ(array.size(), 4);
  EXPECT_EQ(array, QByteArray("\0\xFF\x80z", 4));
  EXPECT_EQ(RawBytes(array), bytes);
  EXPECT_EQ(ByteView(bytes).size(), 4);
  EXPECT_EQ(QuotedUtf8("Bob"s), QStringLiteral("\"Bob\""));
}

} // namespace
} // namespace tessra
