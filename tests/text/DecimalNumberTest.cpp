/*
 * Checks that DecimalNumber reads a whole string of ASCII decimal digits with an optional sign
 * into a value inside the given bounds, and gives no value for anything else. Each table row holds
 * the text, whether a leading plus is accepted and the expected result. The loop prints the text
 * of any row that fails.
 */
#include <optional>

#include <QString>
#include <gtest/gtest.h>

#include "text/DecimalNumber.h"

namespace tessra {
namespace {

struct TDecimalCase {
  const char16_t* Text;
  TPlusSign Plus;
  // std::nullopt means the text must be refused.
  std::optional<qint64> Expected;
};

TEST(DecimalNumberTest, ReadsSignedDigitsWithinTheRangeAndNothingElse) {
  const TDecimalCase cases[] = {
      {u"0", TPlusSign::Refused, 0},
      {u"-17", TPlusSign::Refused, -17},
      {u"2147483647", TPlusSign::Refused, 2147483647},
      {u"-2147483648", TPlusSign::Refused, -2147483648LL},
      {u"2147483648", TPlusSign::Refused, std::nullopt},
      {u"-2147483649", TPlusSign::Refused, std::nullopt},
      {u"99999999999999999999999", TPlusSign::Refused, std::nullopt},
      {u"+5", TPlusSign::Refused, std::nullopt},
      {u"+5", TPlusSign::Allowed, 5},
      {u"-", TPlusSign::Refused, std::nullopt},
      {u"+", TPlusSign::Allowed, std::nullopt},
      {u"", TPlusSign::Refused, std::nullopt},
      {u"1 2", TPlusSign::Refused, std::nullopt},
      {u"12a", TPlusSign::Refused, std::nullopt},
      {u"\uFF11", TPlusSign::Refused, std::nullopt}, // a full-width digit is no digit here
  };
  for (const TDecimalCase& c : cases) {
    // The bounds passed here are the full 32-bit range, so the rows with one more or one less than
    // INT32_MAX and INT32_MIN test its edges.
    EXPECT_EQ(DecimalNumber(QStringView(c.Text), INT32_MIN, INT32_MAX, c.Plus), c.Expected)
        << QStringView(c.Text).toString().toStdString();
  }
  // Called without a plus-sign argument. The bounds are inclusive: 255 fits 0..255, while 256 and
  // -1 do not.
  EXPECT_EQ(DecimalNumber(u"255", 0, 255), 255);
  EXPECT_EQ(DecimalNumber(u"256", 0, 255), std::nullopt);
  EXPECT_EQ(DecimalNumber(u"-1", 0, 255), std::nullopt);
}

} // namespace
} // namespace tessra
