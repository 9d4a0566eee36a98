#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QFontMetrics>

#include "console/LineLayout.h"
#include "console/MarkupParser.h"

namespace tessra {
namespace {

// Lines laid out in a monospaced font, so that widths count in letters: a table can say where a
// row ends without naming a pixel.
class LineLayoutTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(12);
    mono.setStyleHint(QFont::Monospace);
    mono.setHintingPreference(QFont::PreferFullHinting);
    const QFontMetrics metrics(mono);
    Letter = metrics.horizontalAdvance(QLatin1Char('x'));
    ASSERT_EQ(metrics.horizontalAdvance(QString(40, QLatin1Char('x'))), 40 * Letter);
    TextHeight = metrics.height();
    Options.LeftMargin = 0;
    Options.Indent = itNone;
    Options.DefaultRowHeight = TextHeight + 2;
    Options.TextFont = TChatFont{mono, QColor(0, 0, 0)};
    Options.PreFont = Options.TextFont;
    Options.LinkFont = TChatFont{mono, QColor(0, 0, 255)};
    Options.LinkHoverFont = Options.LinkFont;
    Options.LinkHoverFont.Font.setUnderline(true);
    Options.BaseFont = mono;
  }

  // Lays out `markup` in a row `letters` letters wide.
  const TLineLayoutResult& Lay(const QString& markup, int letters) {
    Line = std::make_unique<TMessageNode>();
    Line->Assign(ParseMarkup(markup, Line.get(), cwsCollapseOutsidePRE, false));
    Options.UsableWidth = letters * Letter;
    Result = LayOutLine(*Line, Options, State, Sizes);
    return Result;
  }

  // The texts of the runs on each row.
  std::vector<std::vector<std::string>> RunsByRow() const {
    std::vector<std::vector<std::string>> rows(Result.RowHeights.size());
    for (const TLayoutRun& run : Result.Runs) {
      rows[std::size_t(run.Row)].push_back(run.Text.toStdString());
    }
    return rows;
  }

  std::vector<const TLayoutBox*> BoxesOf(TLayoutBoxKind kind) const {
    std::vector<const TLayoutBox*> boxes;
    for (const TLayoutBox& box : Result.Boxes) {
      if (box.Kind == kind) {
        boxes.push_back(&box);
      }
    }
    return boxes;
  }

  int Letter = 0;
  int TextHeight = 0;
  TLineLayoutOptions Options;
  TLineLayoutState State;
  TTextSizeCache Sizes;
  std::unique_ptr<TMessageNode> Line;
  TLineLayoutResult Result;
};

using TRows = std::vector<std::vector<std::string>>;

TEST_F(LineLayoutTest, WordsWrapWhereTheyWouldReachTheUsableWidth) {
  struct TCase {
    const char* Markup;
    int Letters;
    TRows Runs;
  };
  const TCase cases[] = {
      {"aaa bbb", 8, {{"aaa bbb"}}},
      // A word that would end on the usable width goes to the next row; the space stays.
      {"aaa bbb", 7, {{"aaa "}, {"bbb"}}},
      // A space that would reach the usable width is dropped at the wrap.
      {"aaa bbb ccc", 8, {{"aaa bbb"}, {"ccc"}}},
      {"a<br>b", 20, {{"a"}, {"b"}}},
      // A style or colour change ends a run, and a run never starts with a space.
      {"<b>aaa</b> bbb", 20, {{"aaa", "bbb"}}},
      {"<font color=#FF0000>aaa</font> bbb", 20, {{"aaa", "bbb"}}},
      {"aaa <font color=#FF0000>bbb ccc</font>", 20, {{"aaa ", "bbb ccc"}}},
      // A picture without a picture list takes no place and splits nothing.
      {"a<img 0>b", 20, {{"ab"}}},
      // A word wider than a row breaks between its pieces of eight letters.
      {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
       20,
       {{"xxxxxxxxxxxxxxxx"}, {"xxxxxxxxxxxxxxxx"}, {"xxxxxxxx"}}},
      // A long word that fits a row of its own moves there whole.
      {"a iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii",
       36,
       {{"a "}, {"iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"}}},
      {"a iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii", 37, {{"a iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Markup) + " in " + std::to_string(c.Letters));
    Lay(QString::fromLatin1(c.Markup), c.Letters);
    EXPECT_EQ(RunsByRow(), c.Runs);
    // Every run keeps within the row.
    for (const TLayoutRun& run : Result.Runs) {
      EXPECT_LE(run.Right, Options.UsableWidth);
    }
  }
}

TEST_F(LineLayoutTest, RowsAreAsHighAsTheirTallestElementAndStackWithoutGaps) {
  constexpr int kText = -1;    // the font's height
  constexpr int kDefault = -2; // the default row height a wrapped row starts with
  struct TCase {
    const char* Markup;
    std::vector<int> Heights;
  };
  const TCase cases[] = {
      {"", {0}},
      {"<br>", {0}},
      {"<br><br>", {0, kDefault}},
      {"aaa bbb ccc", {kText, kDefault}},
      {"above<hr 50>below", {kText, 2, kDefault}},
      // A rule right after a break takes the row the break began.
      {"a<br><hr>", {kText, 2}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Markup);
    Lay(QString::fromLatin1(c.Markup), 8);
    std::vector<int> expected;
    for (int height : c.Heights) {
      expected.push_back(height == kText      ? TextHeight
                         : height == kDefault ? Options.DefaultRowHeight
                                              : height);
    }
    EXPECT_EQ(Result.RowHeights, expected);
    int top = 0;
    for (std::size_t row = 0; row < Result.RowHeights.size(); ++row) {
      EXPECT_EQ(Result.RowTops[row], top);
      top += Result.RowHeights[row];
    }
    EXPECT_EQ(Result.Height, top);
  }

  // A bigger font makes its row taller; the words of the row share its bottom.
  Lay(QStringLiteral("small <font size=20>BIG</font> small"), 60);
  ASSERT_EQ(Result.Runs.size(), 3u);
  EXPECT_GT(Result.RowHeights[0], TextHeight);
  EXPECT_GT(Result.Runs[1].Baseline, Result.Runs[0].Ascent);
  EXPECT_EQ(Result.Runs[0].Baseline, Result.Runs[2].Baseline);
}

TEST_F(LineLayoutTest, TheRuleDrawsAcrossItsShareOfTheRowFromTheIndent) {
  Lay(QStringLiteral("above<hr 50>below"), 40);
  const std::vector<const TLayoutBox*> rules = BoxesOf(TLayoutBoxKind::Rule);
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0]->Row, 1);
  EXPECT_EQ(rules[0]->Rect, QRect(0, TextHeight, 20 * Letter, 1));
}

TEST_F(LineLayoutTest, WrappedRowsStartAtTheIndent) {
  struct TCase {
    TIndentType Indent;
    bool Timestamps;
    int Expected; // in letters
  };
  const TCase cases[] = {
      {itNone, false, 0},
      {itHanging, false, 5},
      {itTimestamp, true, 8},  // after "[12:00] "
      {itTimestamp, false, 0}, // an invisible time stamp ends where it starts
  };
  State.Timestamp = QStringLiteral("[12:00] ");
  Options.IndentAmount = 5 * Letter;
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Indent));
    Options.Indent = c.Indent;
    Options.ShowTimestamps = c.Timestamps;
    Lay(QStringLiteral("aaaaaa bbbbbb cccccc"), 20);
    ASSERT_GE(Result.RowHeights.size(), 2u);
    ASSERT_EQ(Result.Runs.size(), Result.RowHeights.size()); // one run a row
    for (std::size_t row = 1; row < Result.Runs.size(); ++row) {
      EXPECT_EQ(Result.Runs[row].Row, int(row));
      EXPECT_EQ(Result.Runs[row].X, c.Expected * Letter);
    }
  }
}

TEST_F(LineLayoutTest, LinkRectanglesCoverTheirWordsRowByRow) {
  Lay(QStringLiteral("<a name=x params=y>one</a> and <a name=u params=v>two more</a>"), 40);
  ASSERT_EQ(Result.Links.size(), 4u); // "one", then "two", the space and "more"
  const TLinkRect& one = Result.Links[0];
  EXPECT_EQ(one.Rect, QRect(0, 0, 3 * Letter, TextHeight));
  const int second = Result.Links[1].Element;
  EXPECT_NE(second, one.Element);
  for (std::size_t i = 1; i < Result.Links.size(); ++i) {
    EXPECT_EQ(Result.Links[i].Element, second);
    EXPECT_EQ(Result.Links[i].Rect.top(), 0);
    EXPECT_EQ(Result.Links[i].Rect.height(), TextHeight);
  }
  EXPECT_EQ(Result.Links[1].Rect.left(), 8 * Letter); // after "one and "
  EXPECT_EQ(Result.Links[2].Rect.left(), Result.Links[1].Rect.right() + 1);
  EXPECT_EQ(Result.Links[3].Rect.left(), Result.Links[2].Rect.right() + 1);

  // Wrapped, a link's words keep their rows.
  Lay(QStringLiteral("<a name=x params=y>aaa bbb</a>"), 7);
  ASSERT_EQ(Result.Links.size(), 3u);
  EXPECT_EQ(Result.Links[0].Rect.top(), 0);
  EXPECT_EQ(Result.Links[2].Rect.top(), Result.RowHeights[0]);
  EXPECT_EQ(Result.Links[2].Rect.left(), 0);
}

TEST_F(LineLayoutTest, TheHoveredLinkIsLaidOutInTheHoverFont) {
  const QString markup = QStringLiteral("a <a name=x params=y>link</a> b");
  Lay(markup, 40);
  ASSERT_EQ(Result.Runs.size(), 3u);
  EXPECT_FALSE(Result.Fonts[std::size_t(Result.Runs[1].Font)].underline());
  EXPECT_EQ(Result.Runs[1].Color, QColor(0, 0, 255));
  State.HoveredLink = Result.Links.front().Element;
  Lay(markup, 40);
  ASSERT_EQ(Result.Runs.size(), 3u);
  EXPECT_TRUE(Result.Fonts[std::size_t(Result.Runs[1].Font)].underline());
  EXPECT_FALSE(Result.Fonts[std::size_t(Result.Runs[2].Font)].underline());
}

TEST_F(LineLayoutTest, PicturesTakeTheirSizeAndWrapLikeWords) {
  Options.ImageSize = QSize(2 * Letter, TextHeight / 2);
  Lay(QStringLiteral("ab <a name=x params=y><img 3></a> cd <img 4>"), 10);
  const std::vector<const TLayoutBox*> images = BoxesOf(TLayoutBoxKind::Image);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0]->Picture, 3);
  EXPECT_EQ(images[0]->Rect, QRect(3 * Letter, 0, 2 * Letter, TextHeight));
  // The picture would reach the usable width: it starts the next row.
  EXPECT_EQ(images[1]->Picture, 4);
  EXPECT_EQ(images[1]->Row, 1);
  EXPECT_EQ(images[1]->Rect.left(), 0);
  // A linked picture is hit where it is drawn, not over the whole row.
  ASSERT_EQ(Result.Links.size(), 1u);
  EXPECT_EQ(Result.Links[0].Rect, QRect(3 * Letter, 0, 2 * Letter, TextHeight / 2));
  EXPECT_EQ(RunsByRow(), (TRows{{"ab ", "cd "}, {}}));

  // A taller picture makes its row taller.
  Options.ImageSize = QSize(Letter, TextHeight * 2);
  Lay(QStringLiteral("ab <img 0>"), 20);
  EXPECT_EQ(Result.RowHeights, std::vector<int>{TextHeight * 2});
}

TEST_F(LineLayoutTest, ColumnsMoveThePenAndElementRowsFollowThePlacement) {
  Lay(QStringLiteral("a<column 100>b"), 40);
  const std::vector<const TLayoutBox*> columns = BoxesOf(TLayoutBoxKind::Column);
  ASSERT_EQ(columns.size(), 1u);
  EXPECT_EQ(columns[0]->Rect.left(), Letter);
  EXPECT_EQ(columns[0]->Rect.right() + 1, 100);
  ASSERT_EQ(Result.Runs.size(), 2u);
  EXPECT_EQ(Result.Runs[1].X, 100);

  // A column behind the pen does nothing.
  Lay(QStringLiteral("aaaaaaaaaaaaa<column 1>b"), 40);
  EXPECT_TRUE(BoxesOf(TLayoutBoxKind::Column).empty());
  EXPECT_EQ(RunsByRow(), (TRows{{"aaaaaaaaaaaaab"}}));

  // Element rows: style changes take no place; each word its row.
  Lay(QStringLiteral("aaa <b>bbb</b>"), 5);
  std::vector<int> placed;
  for (std::size_t i = 0; i < Line->Elements().size(); ++i) {
    const TElementKind kind = Line->Elements()[i].Kind;
    if (kind == ekStyleOn || kind == ekStyleOff || kind == ekTimestamp) {
      EXPECT_EQ(Result.ElementRows[i], -1);
    } else {
      placed.push_back(Result.ElementRows[i]);
    }
  }
  EXPECT_EQ(placed, (std::vector<int>{0, 0, 1}));
}

TEST_F(LineLayoutTest, ALineKeepsItsMeasuredSizesUntilItsLayoutIsReset) {
  const QString markup = QStringLiteral("<b>bold</b> words <font size=16>big</font> and more");
  Lay(markup, 20);
  const TLineLayoutResult first = Result;
  ASSERT_GE(first.RowHeights.size(), 2u);
  // A second layout takes each element's size from the line, whatever the fonts say now.
  Options.TextFont.Font.setPixelSize(30);
  Result = LayOutLine(*Line, Options, State, Sizes);
  EXPECT_EQ(Result.RowHeights, first.RowHeights);
  ASSERT_EQ(Result.Boxes.size(), first.Boxes.size());
  for (std::size_t i = 0; i < Result.Boxes.size(); ++i) {
    EXPECT_EQ(Result.Boxes[i].Rect, first.Boxes[i].Rect);
  }
  // Reset, the line is measured in the new font.
  Line->ResetLayout();
  Result = LayOutLine(*Line, Options, State, Sizes);
  EXPECT_GT(Result.RowHeights.front(), first.RowHeights.front());
  EXPECT_GT(Result.RowHeights.size(), first.RowHeights.size());
}

} // namespace
} // namespace tessra
