/*
 * Tests the search functions without a widget. FindMatches turns a list of line texts, a query and
 * case and whole-word options into matches. LineShownText turns a parsed line into the text a user
 * sees, plus where each element begins in it.
 */
#include <gtest/gtest.h>

#include <vector>

#include <QString>

#include "console/ConsoleSearch.h"
#include "console/MarkupParser.h"
#include "console/MessageNode.h"

namespace tessra {
namespace {

struct TSearchCase {
  const char* Name;
  std::vector<QString> Texts;
  QString Query;
  TSearchOptions Options;
  std::vector<TSearchMatch> Expected;
};

TEST(ConsoleSearchTest, FindsEveryMatchAsAskedLineByLine) {
  const TSearchOptions plain;
  const TSearchOptions whole{.MatchCase = false, .WholeWord = true};
  const TSearchOptions matchCase{.MatchCase = true, .WholeWord = false};
  // Whole word refuses "cat_x", so an underscore counts as part of a word, but accepts "cat."
  // before a period. After a match, the search resumes at its end, so "aa" in "aaaa" gives starts
  // 0 and 2 and never 1.
  const std::vector<TSearchCase> cases = {
      {"empty query matches nothing", {"abc"}, "", plain, {}},
      {"no lines", {}, "a", plain, {}},
      {"case ignored by default",
       {"Hello HELLO hello"},
       "hello",
       plain,
       {{0, 0, 5}, {0, 6, 5}, {0, 12, 5}}},
      {"match case", {"Hello HELLO hello"}, "hello", matchCase, {{0, 12, 5}}},
      {"inside words when plain", {"cathedral scat"}, "cat", plain, {{0, 0, 3}, {0, 11, 3}}},
      {"whole word skips pieces of words",
       {"cathedral cat scat cat_x cat."},
       "cat",
       whole,
       {{0, 10, 3}, {0, 25, 3}}},
      {"whole word finds a later start after a refused one", {"xab ab"}, "ab", whole, {{0, 4, 2}}},
      {"matches never overlap", {"aaaa"}, "aa", plain, {{0, 0, 2}, {0, 2, 2}}},
      {"lines keep their index", {"none", "a b", "", "b"}, "b", plain, {{1, 2, 1}, {3, 0, 1}}},
      {"query longer than the line", {"ab"}, "abc", plain, {}},
      {"a phrase across a space", {"good morning all"}, "Morning ALL", plain, {{0, 5, 11}}},
      {"non-Latin letters fold case",
       {QStringLiteral("Äpfel äPFEL")},
       QStringLiteral("äpfel"),
       plain,
       {{0, 0, 5}, {0, 6, 5}}},
  };
  for (const TSearchCase& c : cases) {
    // The case's name is printed with any failure to tell the rows apart.
    EXPECT_EQ(FindMatches(c.Texts, c.Query, c.Options), c.Expected) << c.Name;
  }
}

// The text searched is what the user sees: tags, link targets and pictures add nothing, spaces
// and breaks separate words.
TEST(ConsoleSearchTest, ShownTextLeavesOutTheMarkup) {
  TMessageNode line;
  line.Assign(ParseMarkup(QStringLiteral("<b>Bold</b> <font color=#FF0000>red</font><br>next <a "
                                         "name=\"charlink\" params=\"target\">link</a>"),
                          &line, cwsCollapseOutsidePRE, false));
  std::vector<int> starts;
  const QString text = LineShownText(line, &starts);
  EXPECT_EQ(text, QStringLiteral("Bold red next link"));
  // There is one start for every element, including tags and breaks, not just for text.
  ASSERT_EQ(starts.size(), line.Elements().size());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const TNodeElement& element = line.Elements()[i];
    if (element.Kind == ekText) {
      EXPECT_EQ(text.mid(starts[i], element.Length), line.ElementText(element));
    }
  }
  EXPECT_TRUE(FindMatches({text}, QStringLiteral("font"), {}).empty());
  // Neither the tag name nor the link's parameter text appears in the shown text. "red next" still
  // matches once, because the break shows as a space.
  EXPECT_TRUE(FindMatches({text}, QStringLiteral("target"), {}).empty());
  EXPECT_EQ(FindMatches({text}, QStringLiteral("red next"), {}).size(), 1U);
}

} // namespace
} // namespace tessra
