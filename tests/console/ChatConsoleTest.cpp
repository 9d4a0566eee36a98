/*
 * Exercises the chat console widget through its public members and a subclass that exposes its
 * blink tick: how lines are split into rows and measured, what painting puts on screen, the line
 * limit and scrolling, mouse selection and links, blinking and pictures. The fixture builds a
 * viewport exactly 400 by 300 pixels with black ink on white paper and a known highlight colour,
 * so tests can compare pixels exactly. Its helpers turn laid-out line heights and element widths
 * into screen coordinates for grabbing, counting pixels or sending mouse events. LineTop reads the
 * layout the last paint left, so tests call Paint or Grab after a change and before they use it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include "common/ChatException.h"
#include "console/ChatConsole.h"

// Readable failure output for Qt strings.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace tessra {
namespace {

// The widget application comes from the suite's environment (TestApplication.cpp).
void EnsureApplication() {
  // Widgets need a full QApplication and not only a core application; this fails the test when the
  // suite's environment has made something else.
  ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
}

// Pure colours so exact pixel comparisons work; the highlight is put into the palette so selected
// pixels can be told apart from both ink and paper.
const QColor kPaper(255, 255, 255);
const QColor kInk(0, 0, 0);
const QColor kHighlight(0, 0, 200);

// Lifts the protected BlinkTimerFired into public view so tests can step the blink phases directly
// instead of waiting on a timer, and keeps every base constructor.
class TTestConsole : public TChatConsole {
public:
  using TChatConsole::BlinkTimerFired;
  using TChatConsole::TChatConsole;
};

// A console of a fixed size with plain black on white colours and a known highlight.
class ChatConsoleTest : public ::testing::Test {
protected:
  // Palette, colours and fonts are set before show, so the first exposed paint already uses them.
  void SetUp() override {
    EnsureApplication();
    Console = std::make_unique<TTestConsole>();
    Console->SetEdge(etNone);
    QPalette palette = Console->palette();
    palette.setColor(QPalette::Highlight, kHighlight);
    Console->setPalette(palette);
    Console->SetColor(kPaper);
    // The same font, in blue, serves the links, and the hover font adds an underline; link tests
    // count blue pixels and the extra underline row.
    TChatFont font{QFont(QStringLiteral("DejaVu Sans"), 10), kInk};
    Console->SetFont(font);
    Console->Links().SetFont(TChatFont{font.Font, QColor(0, 0, 255)});
    TChatFont hover{font.Font, QColor(0, 0, 255)};
    hover.Font.setUnderline(true);
    Console->Links().SetHoverFont(hover);
    // Clicked URL links are recorded here and reported as opened, so tests check Opened instead of
    // anything being launched.
    Console->SetUrlOpener([this](const QUrl& url) {
      Opened.push_back(url.toString());
      return true;
    });
    // The scroll bar's width is added so the viewport, not the whole widget, is 400 pixels wide;
    // every pixel rectangle in these tests assumes that width.
    Console->resize(400 + Console->verticalScrollBar()->sizeHint().width(), 300);
    Console->show();
    // Grabs and mouse events are only meaningful once the window is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Console.get()));
    ASSERT_EQ(Console->viewport()->width(), 400);
    // Let the window system's own enter and move events for the new window pass first.
    QCoreApplication::processEvents();
  }

  QWidget* View() const { return Console->viewport(); }
  // The height of one row of plain text in the chat font, which is the height of a one-row line
  // without larger elements.
  int TextHeight() const { return QFontMetrics(Console->Font().Font, View()).height(); }
  int Advance(const QString& text) const {
    return QFontMetrics(Console->Font().Font, View()).horizontalAdvance(text);
  }
  // RGB32 gives opaque pixels, so pixelColor can be compared to the opaque colours above with ==.
  QImage Grab() const { return View()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // Screen top of a line, from the layout the last paint used.
  int LineTop(const TMessageNode* wanted) const {
    int y = View()->height() + Console->CurrentOffset();
    for (const TMessageNode* line = Console->Newest(); line != nullptr; line = line->Older) {
      y -= line->Height;
      if (line == wanted) {
        return y;
      }
    }
    return -1;
  }
  // Screen x where the given ekText element starts on its row (single-row lines only).
  int TextX(const TMessageNode* line, const QString& word) const {
    // Widths of all earlier elements are summed from the left margin with no regard for rows,
    // which is why only single-row lines give a right answer; -1 means no text element matched.
    int x = Console->LeftMargin();
    for (const TNodeElement& element : line->Elements()) {
      if (element.Kind == ekText && line->ElementText(element) == word) {
        return x;
      }
      x += element.Width;
    }
    return -1;
  }
  static int CountColor(const QImage& image, const QColor& color, QRect area = QRect()) {
    // A null rectangle means the whole image.
    if (area.isNull()) {
      area = image.rect();
    }
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        if (image.pixelColor(x, y) == color) {
          ++count;
        }
      }
    }
    return count;
  }
  // Pixels close to `color`: antialiased text has few pixels of exactly its colour.
  static int CountNear(const QImage& image, const QColor& color, QRect area = QRect()) {
    if (area.isNull()) {
      area = image.rect();
    }
    // Clipped to the image so rectangles reaching past an edge don't read outside it.
    area &= image.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (std::abs(c.red() - color.red()) < 90 && std::abs(c.green() - color.green()) < 90 &&
            std::abs(c.blue() - color.blue()) < 90) {
          ++count;
        }
      }
    }
    return count;
  }
  // repaint paints at once rather than scheduling, so the layout LineTop relies on is current when
  // it returns.
  void Paint() { View()->repaint(); }
  // Moves the mouse over the console. Without a button held QTest moves the platform cursor,
  // which sends nothing when it is already there, so hover moves are sent directly.
  void Move(QPoint point) {
    // With a button held, or during a drag the tests began, QTest's move produces a real move with
    // the button state the console expects.
    if (QGuiApplication::mouseButtons() != Qt::NoButton || Dragging) {
      QTest::mouseMove(View(), point);
      return;
    }
    // The event is built by hand with no buttons and sent synchronously, so hover handling has run
    // before the next line.
    QMouseEvent move(QEvent::MouseMove, QPointF(point), QPointF(View()->mapToGlobal(point)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(View(), &move);
  }
  void Press(QPoint point) {
    QTest::mousePress(View(), Qt::LeftButton, {}, point);
    // Remembers the drag so later moves go through QTest with the button still down.
    Dragging = true;
  }
  void Release(QPoint point) {
    QTest::mouseRelease(View(), Qt::LeftButton, {}, point);
    Dragging = false;
  }
  bool Dragging = false;

  std::unique_ptr<TTestConsole> Console;
  std::vector<QString> Opened;
};

// ---- Layout ------------------------------------------------------------------------------------

TEST_F(ChatConsoleTest, RowHeightsFollowTheTallestElementAndWrappedRowsStartAtTheDefault) {
  // No indent, so wrapped rows start at the left margin like the first row.
  Console->SetIndentType(itNone);
  TMessageNode* one = Console->AddLine(QStringLiteral("hello world"));
  EXPECT_EQ(one->RowHeights.size(), 1);
  EXPECT_EQ(one->Height, TextHeight());

  // Enough words for three rows of a 400 pixel console.
  QString many;
  // Twenty-four numbered words are wider than one 400 pixel row.
  for (int i = 0; i < 24; ++i) {
    many += QStringLiteral("word%1 ").arg(i);
  }
  TMessageNode* wrapped = Console->AddLine(many.trimmed());
  ASSERT_GE(wrapped->RowHeights.size(), 2);
  // Only the first row takes the text height here; each wrapped row starts from the console's
  // default row height.
  EXPECT_EQ(wrapped->RowHeights[0], TextHeight());
  for (int row = 1; row < wrapped->RowHeights.size(); ++row) {
    EXPECT_EQ(wrapped->RowHeights[row], Console->DefaultRowHeight());
  }
  int sum = 0;
  for (int h : wrapped->RowHeights) {
    sum += h;
  }
  EXPECT_EQ(wrapped->Height, sum);
  // Every row keeps within the usable width and wrapped rows start at the left margin.
  int x = Console->LeftMargin();
  int row = 0;
  const std::vector<int> rowOf = Console->ElementRows(*wrapped);
  for (std::size_t i = 0; i < wrapped->Elements().size(); ++i) {
    const TNodeElement& element = wrapped->Elements()[i];
    if (element.Kind != ekText) {
      if (element.Kind == ekSpace && rowOf[i] == row) {
        x += element.Width;
      }
      continue;
    }
    if (rowOf[i] != row) {
      row = rowOf[i];
      x = Console->LeftMargin();
    }
    // Strictly below the usable width, so no word reaches into the right edge.
    EXPECT_LT(x + element.Width, Console->UsableWidth());
    x += element.Width;
  }

  // A bigger font inside a line makes its row taller.
  TMessageNode* big = Console->AddLine(QStringLiteral("small <font size=20>BIG</font> small"));
  EXPECT_GT(big->Height, TextHeight());
}

TEST_F(ChatConsoleTest, HangingIndentStartsWrappedRowsAtTheIndentAmount) {
  Console->SetIndentType(itHanging);
  // Wrapped rows should start 40 pixels in.
  Console->SetIndentAmount(40);
  QString many;
  for (int i = 0; i < 30; ++i) {
    many += QStringLiteral("w%1 ").arg(i);
  }
  TMessageNode* line = Console->AddLine(many.trimmed());
  ASSERT_GE(line->RowHeights.size(), 2);
  // Paint and find the leftmost ink of row 1.
  const QImage image = Grab();
  // Row 1 begins where row 0 ends.
  const int top = LineTop(line) + line->RowHeights[0];
  const QRect row1(0, top, 400, line->RowHeights[1]);
  int leftmost = 400;
  for (int y = row1.top(); y <= row1.bottom(); ++y) {
    for (int x = 0; x < 400; ++x) {
      if (image.pixelColor(x, y) != kPaper) {
        leftmost = std::min(leftmost, x);
      }
    }
  }
  // A few pixels of slack allow for the first glyph's side bearing.
  EXPECT_GE(leftmost, 40);
  EXPECT_LE(leftmost, 43);
}

TEST_F(ChatConsoleTest, VisibleTimestampsFollowTheFormatAndIndentWrappedRows) {
  Console->SetTimestampVisible(true);
  // The console format writes minutes as nn, so the expected stamp uses Qt's mm; the element's
  // width also covers a trailing space.
  Console->SetTimestampFormat(QStringLiteral("[hh:nn]"));
  Console->SetIndentType(itTimestamp);
  QString many;
  for (int i = 0; i < 30; ++i) {
    many += QStringLiteral("w%1 ").arg(i);
  }
  TMessageNode* line = Console->AddLine(many.trimmed());
  const QString stamp = line->Timestamp().toString(QStringLiteral("[hh:mm] "));
  ASSERT_EQ(line->Elements().front().Kind, ekTimestamp);
  // The stamp is the line's first element and measures as the formatted time plus that space.
  EXPECT_EQ(line->Elements().front().Width, Advance(stamp));
  const std::vector<int> rows = Console->ElementRows(*line);
  ASSERT_GE(*std::max_element(rows.begin(), rows.end()), 1);

  // Wrapped rows start where the time stamp ends.
  const QImage image = Grab();
  const int top = LineTop(line) + line->RowHeights[0];
  int leftmost = 400;
  for (int y = top; y < top + line->RowHeights[1]; ++y) {
    for (int x = 0; x < 400; ++x) {
      if (image.pixelColor(x, y) != kPaper) {
        leftmost = std::min(leftmost, x);
      }
    }
  }
  // Wrapped rows start after the stamp's width, with one pixel of slack for antialiasing.
  EXPECT_GE(leftmost, Console->LeftMargin() + Advance(stamp) - 1);

  // A new format is measured afresh; copying includes the shown stamp.
  Console->SetTimestampFormat(QStringLiteral("'at' hh:nn:ss"));
  // The grab paints, and painting measures the stamp again under the new format.
  Grab();
  EXPECT_EQ(line->Elements().front().Width,
            Advance(line->Timestamp().toString(QStringLiteral("'at' hh:mm:ss "))));
}

// The rows of a line's text elements, and for each row how far its text and spaces reach.
struct TTextRows {
  // Row of each text element in order, and per row the pixel reach of its text and spaces.
  std::vector<int> Rows;
  std::vector<int> Right;
};
// Elements with a negative row are skipped, as are all kinds other than text and space. Each row's
// reach starts at the left margin: with a margin of 2, a word 14 wide and a space 4 wide on row 0
// give a reach of 20.
TTextRows TextRows(TTestConsole& console, TMessageNode& line) {
  TTextRows result;
  const std::vector<int> rowOf = console.ElementRows(line);
  for (std::size_t i = 0; i < line.Elements().size(); ++i) {
    const TNodeElement& element = line.Elements()[i];
    if (rowOf[i] < 0 || (element.Kind != ekText && element.Kind != ekSpace)) {
      continue;
    }
    if (element.Kind == ekText) {
      result.Rows.push_back(rowOf[i]);
    }
    if (result.Right.size() <= std::size_t(rowOf[i])) {
      result.Right.resize(std::size_t(rowOf[i]) + 1, console.LeftMargin());
    }
    result.Right[std::size_t(rowOf[i])] += element.Width;
  }
  return result;
}

TEST_F(ChatConsoleTest, AWordWiderThanTheUsableWidthBreaksAcrossRows) {
  Console->SetIndentType(itNone);
  const QString huge(80, QLatin1Char('W'));
  // The 80 W's must be wider than a row, or the test checks nothing.
  ASSERT_GT(Advance(huge), Console->UsableWidth());
  TMessageNode* line = Console->AddLine(QStringLiteral("ab ") + huge + QStringLiteral(" cd"));
  const TTextRows rows = TextRows(*Console, *line);
  // "ab" and the word's head share row 0; the word goes on over the next rows and "cd" follows.
  ASSERT_GE(rows.Rows.size(), 4u);
  EXPECT_EQ(rows.Rows.front(), 0);
  EXPECT_EQ(rows.Rows[1], 0);
  EXPECT_GE(rows.Rows.back(), 2);
  // No row, including those filled by pieces of the word, reaches the usable width.
  for (int right : rows.Right) {
    EXPECT_LT(right, Console->UsableWidth());
  }
  // Joining the text pieces gives the words back without spaces, so no character was lost or
  // doubled when the word was cut.
  QString shown;
  for (const TNodeElement& element : line->Elements()) {
    shown += element.Kind == ekText ? line->ElementText(element) : QString();
  }
  EXPECT_EQ(shown, QStringLiteral("ab") + huge + QStringLiteral("cd"));
  // Painting the cut word must also succeed.
  Grab();
}

TEST_F(ChatConsoleTest, ALongWordThatFitsARowMovesToTheNextRowWhole) {
  Console->SetIndentType(itNone);
  const QString word(34, QLatin1Char('i'));
  // The word fits well inside one row, so it must not be cut.
  ASSERT_LT(Advance(word), Console->UsableWidth() / 2);
  QString text;
  // Pairs of "a " are added until half the word would no longer fit after them, so the word can't
  // fit on row 0 and has to move to row 1.
  while (Advance(text + QStringLiteral("a ")) + Advance(word) / 2 < Console->UsableWidth()) {
    text += QStringLiteral("a ");
  }
  TMessageNode* line = Console->AddLine(text + word);
  const TTextRows rows = TextRows(*Console, *line);
  ASSERT_GE(rows.Rows.size(), 2u);
  // Every piece of the word is on row 1.
  int onRow1 = 0;
  // Counts the text elements on row 1; more than one means the word itself was stored as several
  // pieces.
  for (int row : rows.Rows) {
    onRow1 += row == 1 ? 1 : 0;
  }
  EXPECT_GT(onRow1, 1) << "the word is kept in pieces";
  EXPECT_EQ(rows.Rows.back(), 1);
  // The element just before the word's pieces is the last "a", which stays on row 0.
  EXPECT_EQ(rows.Rows[rows.Rows.size() - std::size_t(onRow1) - 1], 0);
}

TEST_F(ChatConsoleTest, WidthsOfAHugeWordAreKeptWhole) {
  // Thirty-two thousand W's measure more than 0xFFFF pixels, which the assertion below makes sure
  // of.
  const QString huge(32000, QLatin1Char('W'));
  TMessageNode* alone = Console->AddLine(QStringLiteral("Mallory:"));
  TMessageNode* line = Console->AddLine(QStringLiteral("Mallory: ") + huge);
  long long sum = 0;
  for (const TNodeElement& element : line->Elements()) {
    if (element.Kind == ekText && line->ElementText(element).startsWith(u'W')) {
      sum += element.Width;
    }
  }
  const long long whole = Advance(huge);
  ASSERT_GT(whole, 0xFFFF);
  // The pieces' widths add up to the whole word's width within one percent, allowing for each
  // piece being rounded.
  EXPECT_NEAR(double(sum), double(whole), double(whole) / 100);
  const TTextRows rows = TextRows(*Console, *line);
  // There are more rows than full usable widths in the word.
  EXPECT_GT(rows.Right.size(), std::size_t(whole / Console->UsableWidth()));
  for (int right : rows.Right) {
    EXPECT_LT(right, Console->UsableWidth());
  }
  // The sender's name keeps its own pixels: nothing of the word is drawn over it. The line with
  // the name alone, drawn just above, shows what they are.
  Console->ScrollTo(line->Height - View()->height() + 50);
  Paint();
  const int nameWidth = Advance(QStringLiteral("Mallory:"));
  const QImage image = Grab();
  ASSERT_EQ(LineTop(line), 50);
  // The name-only line sits one text row directly above.
  ASSERT_EQ(LineTop(alone), 50 - TextHeight());
  // Ink is counted over the name's width on each line; the word drawn over the name would add ink
  // here.
  const int inkWithWord = CountNear(image, kInk, QRect(0, LineTop(line), nameWidth, TextHeight()));
  const int inkAlone = CountNear(image, kInk, QRect(0, LineTop(alone), nameWidth, TextHeight()));
  EXPECT_GT(inkAlone, 20);
  EXPECT_NEAR(inkWithWord, inkAlone, inkAlone / 10);
}

TEST_F(ChatConsoleTest, LinesWithoutVisibleElementsTakeNoHeight) {
  struct TCase {
    const char* Markup;
    bool TimestampEmptyLines;
    bool TimestampVisible;
    bool Empty;
  };
  // Each case gives mark-up, whether empty lines get a stamp, whether stamps are shown, and
  // whether the line should be empty.
  const TCase cases[] = {
      {"", false, false, true},
      {"<br>", false, false, true},
      {"<br><br>", false, false, false}, // the row between two breaks is an empty row
      {"<b></b><font color=#FF0000></font>", false, false, true},
      {"", true, false, true},
      {"", true, true, false}, // a visible time stamp is something to show
      {"x", false, false, false},
  };
  // Each case adds a new line under its own settings, and a height of 0 marks an empty line.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Markup);
    Console->SetTimestampEmptyLines(c.TimestampEmptyLines);
    Console->SetTimestampVisible(c.TimestampVisible);
    TMessageNode* line = Console->AddLine(QString::fromLatin1(c.Markup));
    EXPECT_EQ(line->Height == 0, c.Empty) << line->Height;
  }
}

TEST_F(ChatConsoleTest, RuleTakesTwoPixelsAndIsDrawnInTheTextColour) {
  Console->SetIndentType(itNone);
  // The rule is to span 50 percent and split the line into three rows.
  TMessageNode* line = Console->AddLine(QStringLiteral("above<hr 50>below"));
  ASSERT_EQ(line->RowHeights.size(), 3);
  EXPECT_EQ(line->RowHeights[1], 2);
  const QImage image = Grab();
  const int ruleY = LineTop(line) + line->RowHeights[0];
  // The rule spans the given percentage of the width between left margin and usable width,
  // starting at the margin: with a margin of 4 and a usable width of 396, 50 percent ends at 392 *
  // 50 / 100 + 4 = 200.
  const int end =
      (Console->UsableWidth() - Console->LeftMargin()) * 50 / 100 + Console->LeftMargin();
  EXPECT_EQ(image.pixelColor(Console->LeftMargin(), ruleY), kInk);
  EXPECT_EQ(image.pixelColor(end - 1, ruleY), kInk);
  EXPECT_EQ(image.pixelColor(end + 1, ruleY), kPaper);
  // The pixel row under the rule holds no pixel of exactly the ink colour.
  EXPECT_EQ(CountColor(image, kInk, QRect(0, ruleY + 1, 400, 1)), 0);
}

// Painting draws the layout that was measured: a rule right after a break is drawn on the row the
// break began, and the line keeps the height it was measured with.
TEST_F(ChatConsoleTest, ARuleAfterABreakIsDrawnWhereItWasMeasured) {
  Console->SetIndentType(itNone);
  TMessageNode* line = Console->AddLine(QStringLiteral("above<br><hr>"));
  ASSERT_EQ(line->RowHeights.size(), 2);
  // The measured height is kept to check that painting does not change it.
  const int height = line->Height;
  const QImage image = Grab();
  EXPECT_EQ(line->Height, height);
  const int ruleY = LineTop(line) + line->RowHeights[0];
  // The rule is drawn right where row 0 ends.
  EXPECT_EQ(image.pixelColor(Console->LeftMargin() + 1, ruleY), kInk);
}

TEST_F(ChatConsoleTest, TextIsDrawnInItsFontColourAndEveryOtherPixelIsBackground) {
  Console->AddLine(QStringLiteral("<font color=#FF0000>red words</font> plain"));
  const QImage image = Grab();
  // Red and black ink both appear in amounts larger than stray antialiasing.
  EXPECT_GT(CountNear(image, QColor(255, 0, 0)), 20);
  EXPECT_GT(CountNear(image, kInk), 20);
  // The area above the only line is cleared to the console colour.
  EXPECT_EQ(CountColor(image, kPaper, QRect(0, 0, 400, 100)), 400 * 100);
}

TEST_F(ChatConsoleTest, ALongRunKeepsTheSpaceBeforeTheNextRun) {
  // Words of one colour are drawn as one string; the layout adds up each
  // word's rounded width. The two must agree, or the run reaches into the
  // space before the next one. A widget font of another size must not leak
  // into the drawing either (the console draws with its own font).
  Console->setFont(QFont(QStringLiteral("Tahoma"), 8));
  Console->SetFont(TChatFont{QFont(), kInk});
  Console->AddLine(QStringLiteral("Corwen: Hi Alira, are you coming to the "
                                  "<font color=#FF0000>raid</font>"));
  const QImage image = Grab();
  int inkRight = -1;
  int redLeft = image.width();
  // The red word is last on the line, so the leftmost strongly red pixel is its start and the
  // rightmost dark pixel is the end of the word before it.
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 80 && c.blue() < 80) {
        redLeft = std::min(redLeft, x);
      } else if (c.red() < 100 && c.green() < 100 && c.blue() < 100) {
        inkRight = std::max(inkRight, x);
      }
    }
  }
  ASSERT_GE(inkRight, 0);
  ASSERT_LT(redLeft, image.width());
  // A space's worth of paper must remain between the two.
  EXPECT_GE(redLeft - inkRight, 2) << "the space before the red word is gone";
  EXPECT_LE(redLeft - inkRight, 10) << "the words are measured in another font than drawn";
}

TEST_F(ChatConsoleTest, ParserErrorsLeaveTheConsoleUnchanged) {
  Console->AddLine(QStringLiteral("first"));
  // The bad colour throws and adds no line.
  EXPECT_THROW(Console->AddLine(QStringLiteral("<color nosuchcolour>x</color>")), TChatException);
  EXPECT_EQ(Console->LineCount(), 1);
  TMessageNode* line = Console->Newest();
  // A failed replace leaves the old elements in place.
  EXPECT_THROW(Console->ReplaceLine(line, QStringLiteral("<font color=bogus>y"), false),
               TChatException);
  EXPECT_EQ(line->ElementText(line->Elements().back()), QStringLiteral("first"));
}

TEST_F(ChatConsoleTest, LinesAreInsertedAfterTheGivenLineAndReplaced) {
  // Storing text keeps each line's mark-up in Text, checked after the replace.
  Console->SetStoreText(true);
  TMessageNode* a = Console->AddLine(QStringLiteral("a"));
  TMessageNode* c = Console->AddLine(QStringLiteral("c"));
  // The second argument inserts the new line right after the given one rather than at the newest
  // end.
  TMessageNode* b = Console->AddLine(QStringLiteral("b"), a);
  EXPECT_EQ(Console->Oldest(), a);
  EXPECT_EQ(a->Newer, b);
  EXPECT_EQ(b->Newer, c);
  EXPECT_EQ(Console->Newest(), c);
  Console->ReplaceLine(b, QStringLiteral("<b>bee</b>"), true);
  EXPECT_EQ(b->Text, QStringLiteral("<b>bee</b>"));
  Console->DeleteLine(b);
  EXPECT_EQ(a->Newer, c);
  EXPECT_EQ(Console->LineCount(), 2);
  Console->Clear();
  EXPECT_EQ(Console->LineCount(), 0);
  EXPECT_EQ(Console->Newest(), nullptr);
}

TEST_F(ChatConsoleTest, KeptLinesStayUnderOneKibibyte) {
  // The third argument turns on URL detection, which creates the URL link checked below.
  TMessageNode* line = Console->AddLine(
      QStringLiteral("<font color=#FFFF00><a name=\"charlink\" params=\"Zarkov\" hint=\"Zarkov\">"
                     "Zarkov</a>: anyone up for the tower raid tonight? :) "
                     "<img index=0> http://forums.example/viewtopic?t=1234&amp;p=9</font>"),
      nullptr, true);
  // The whole kept line, elements, links and text, uses under 1024 bytes.
  EXPECT_LT(line->MemoryUsage(), 1024u);
  // The URL link keeps its address as params and its detection hint.
  bool found = false;
  for (const TNodeElement& element : line->Elements()) {
    if (element.Kind == ekLinkStart && line->Link(element).Name == QStringLiteral("URL")) {
      found = true;
      // The &amp; entity is decoded in the stored address.
      EXPECT_EQ(line->Link(element).Params,
                QStringLiteral("http://forums.example/viewtopic?t=1234&p=9"));
      EXPECT_EQ(line->Link(element).Hint,
                QStringLiteral("Open http://forums.example/viewtopic?t=1234&p=9 in default "
                               "browser"));
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(ChatConsoleTest, ControlCharactersAreShownEscaped) {
  // The text holds a NUL, so it is read with an explicit length that leaves out the terminator.
  static const char16_t kText[] = u"nul\0 bell\a esc\x1B del\x7F c1\x85 tab\tend";
  const QString text = QString::fromUtf16(kText, std::size(kText) - 1);
  TMessageNode* line = Console->AddLine(text);
  QString shown;
  // Spaces are collected as one blank each, so a tab shows as an ordinary space.
  for (const TNodeElement& element : line->Elements()) {
    if (element.Kind == ekText) {
      shown += line->ElementText(element);
    } else if (element.Kind == ekSpace) {
      shown += QLatin1Char(' ');
    }
  }
  // The tab stays the mark-up's whitespace.
  EXPECT_EQ(shown, QStringLiteral("nul\\x00 bell\\x07 esc\\x1B del\\x7F c1\\x85 tab end"));
  // Link params keep what the mark-up says; only what is shown is escaped.
  TMessageNode* link =
      Console->AddLine(QString::fromUtf16(u"<a name=x params=\"p\x01\">l\x01</a>"));
  for (const TNodeElement& element : link->Elements()) {
    if (element.Kind == ekLinkStart) {
      EXPECT_EQ(link->Link(element).Params, QString::fromUtf16(u"p\x01"));
    } else if (element.Kind == ekText) {
      EXPECT_EQ(link->ElementText(element), QStringLiteral("l\\x01"));
    }
  }
}

TEST_F(ChatConsoleTest, TextsOutsideLatin1AndVeryLongWordsAreKeptWhole) {
  const QString cyrillic = QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442");
  const QString emoji = QStringLiteral("\U0001F600");
  const QString huge(70000, QLatin1Char('x'));
  for (const QString& word : {cyrillic, emoji, QStringLiteral("caf\u00E9"), huge}) {
    // Each word follows "a " so it is the second text element; the joined text drops the space.
    TMessageNode* line = Console->AddLine(QStringLiteral("a ") + word);
    QString shown;
    for (const TNodeElement& element : line->Elements()) {
      if (element.Kind == ekText) {
        shown += line->ElementText(element);
      }
    }
    EXPECT_EQ(shown, QStringLiteral("a") + word);
  }
  // Painting these words must also work.
  Grab();
}

// ---- Limit, scrolling
// ----------------------------------------------------------------------------

QString LastText(const TMessageNode* line) {
  for (auto element = line->Elements().rbegin(); element != line->Elements().rend(); ++element) {
    if (element->Kind == ekText) {
      return line->ElementText(*element);
    }
  }
  return QString();
}

TEST_F(ChatConsoleTest, LimitTrimsTheOldestLineUnlessTheUserIsScrolledUp) {
  // At most three lines are kept.
  Console->SetLimit(3);
  for (int i = 0; i < 4; ++i) {
    Console->AddLine(QStringLiteral("line %1").arg(i));
  }
  EXPECT_EQ(Console->LineCount(), 3);
  EXPECT_EQ(LastText(Console->Oldest()), QStringLiteral("1"));

  // Scrolled up, the lines the user may be reading are kept ...
  Console->ScrollTo(5);
  ASSERT_EQ(Console->ScrollPosition(), 5);
  Console->AddLine(QStringLiteral("line 4"));
  EXPECT_EQ(Console->LineCount(), 4);
  // ... until a line arrives at the bottom.
  Console->ScrollTo(0);
  Console->AddLine(QStringLiteral("line 5"));
  EXPECT_EQ(Console->LineCount(), 3);
  EXPECT_EQ(LastText(Console->Oldest()), QStringLiteral("3"));

  // With this option lines are trimmed even while scrolled up.
  Console->Scrolling().SetRemoveLinesWhileScrolledUp(true);
  Console->ScrollTo(5);
  Console->AddLine(QStringLiteral("line 6"));
  EXPECT_EQ(Console->LineCount(), 3);

  // Lowering the limit trims at once; 0 is unlimited and negative values count as 0.
  Console->SetLimit(1);
  EXPECT_EQ(Console->LineCount(), 1);
  Console->SetLimit(-5);
  EXPECT_EQ(Console->Limit(), 0);
}

TEST_F(ChatConsoleTest, TheViewStaysStillWhileLinesArriveScrolledUp) {
  // Forty lines are more than the viewport holds, so scrolling up 60 pixels is possible.
  for (int i = 0; i < 40; ++i) {
    Console->AddLine(QStringLiteral("line number %1").arg(i));
  }
  Paint();
  Console->ScrollTo(60);
  const QImage before = Grab();
  TMessageNode* added = nullptr;
  for (int i = 0; i < 5; ++i) {
    added = Console->AddLine(QStringLiteral("more text %1").arg(i));
  }
  // Each new line raises the offset by its height so the shown lines stay put; all the added lines
  // are one row high.
  EXPECT_EQ(Console->CurrentOffset(), 60 + 5 * added->Height);
  // Pixel-for-pixel the same picture.
  EXPECT_TRUE(Grab() == before);

  // At the bottom a new line simply shows at the bottom edge.
  Console->ScrollTo(0);
  // Red text makes the new line easy to find in the bottom rows.
  added = Console->AddLine(QStringLiteral("<font color=#FF0000>newest</font>"));
  EXPECT_EQ(Console->CurrentOffset(), 0);
  const QImage after = Grab();
  const int bottom = View()->height();
  EXPECT_GT(
      CountNear(after, QColor(255, 0, 0), QRect(0, bottom - added->Height, 400, added->Height)),
      10);
}

TEST_F(ChatConsoleTest, SmoothScrollingSlidesInStepsOnePerPaint) {
  for (int i = 0; i < 60; ++i) {
    Console->AddLine(QStringLiteral("line number %1").arg(i));
  }
  Paint();
  // With smooth scrolling, ScrollTo sets only the target; the current offset moves toward it on
  // each paint.
  Console->Scrolling().SetSmoothScrolling(true);
  Console->ScrollTo(400);
  EXPECT_EQ(Console->TargetOffset(), 400);
  EXPECT_EQ(Console->CurrentOffset(), 0);
  std::vector<int> offsets;
  // Up to 200 paints; the posted events are delivered between paints so the console can schedule
  // its next step.
  for (int paint = 0; paint < 200 && Console->CurrentOffset() != 400; ++paint) {
    Paint();
    offsets.push_back(Console->CurrentOffset());
    QCoreApplication::sendPostedEvents(Console.get());
  }
  ASSERT_FALSE(offsets.empty());
  EXPECT_EQ(offsets.back(), 400);
  // A jump of 400 pixels starts at the top speed.
  EXPECT_EQ(offsets.front(), Console->Scrolling().MaxScrollSpeed()); // a far jump starts fast
  EXPECT_GT(offsets.size(), 10u);
  // The offset only grows, never overshooting and coming back.
  EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end()));
  // The last steps slow down to one pixel.
  ASSERT_GE(offsets.size(), 2u);
  // The final step is at most 2 pixels.
  EXPECT_LE(offsets[offsets.size() - 1] - offsets[offsets.size() - 2], 2);

  // A new line at the bottom slides in from below.
  Console->ScrollTo(0);
  // Repaints until the slide back to the bottom has finished.
  for (int paint = 0; paint < 500 && Console->CurrentOffset() != 0; ++paint) {
    Paint();
  }
  ASSERT_EQ(Console->CurrentOffset(), 0);
  TMessageNode* line = Console->AddLine(QStringLiteral("sliding"));
  // A new line at the bottom raises the offset by its height while the target stays 0, so the line
  // slides in over the following paints.
  EXPECT_EQ(Console->CurrentOffset(), line->Height);
  EXPECT_EQ(Console->TargetOffset(), 0);
  Paint();
  EXPECT_LT(Console->CurrentOffset(), line->Height);
}

TEST_F(ChatConsoleTest, TheScrollBarMapsOffsetsFromTheBottom) {
  for (int i = 0; i < 60; ++i) {
    Console->AddLine(QStringLiteral("line number %1").arg(i));
  }
  QScrollBar* bar = Console->verticalScrollBar();
  EXPECT_TRUE(bar->isEnabled());
  EXPECT_EQ(bar->maximum(), Console->MaximumOffset());
  // The bar runs top to bottom while offsets run bottom to top, so value is maximum minus offset;
  // at the bottom the value is the maximum.
  EXPECT_EQ(bar->value(), Console->MaximumOffset());
  bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  // A single step moves one default row height.
  EXPECT_EQ(Console->CurrentOffset(), Console->DefaultRowHeight());
  EXPECT_EQ(bar->value(), Console->MaximumOffset() - Console->DefaultRowHeight());
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  // A page step moves one viewport height.
  EXPECT_EQ(Console->CurrentOffset(), Console->DefaultRowHeight() + View()->height());
  bar->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(Console->CurrentOffset(), Console->MaximumOffset());
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(Console->CurrentOffset(), 0);
  // Scrolling below the bottom clamps to 0.
  Console->ScrollBy(-50);
  EXPECT_EQ(Console->CurrentOffset(), 0);
  // A step down from less than a row above the bottom lands on the bottom.
  Console->ScrollTo(Console->DefaultRowHeight() - 1);
  // A step of a full row from less than a row up would go negative, so it stops at 0.
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(Console->CurrentOffset(), 0);

  Console->Clear();
  // With no lines there is nothing to scroll and the bar is disabled.
  EXPECT_FALSE(bar->isEnabled());
}

// The scroll range is kept as lines come and go instead of walking every line on each change;
// after any change it must still be what a walk over the laid out lines gives.
TEST_F(ChatConsoleTest, TheScrollRangeIsTheTotalHeightOfTheLinesAfterEveryChange) {
  const QString longText = QStringLiteral("a long line that wraps over several rows ").repeated(6);
  TMessageNode* middle = nullptr;
  TMessageNode* link = nullptr;
  // Mixes wrapped long lines, empty lines and short ones; middle is the sixteenth line added and
  // link follows the batch.
  auto addLines = [&] {
    for (int i = 0; i < 30; ++i) {
      TMessageNode* line = Console->AddLine(i % 3 == 0   ? longText
                                            : i % 5 == 0 ? QString()
                                                         : QStringLiteral("line %1").arg(i));
      middle = i == 15 ? line : middle;
    }
    link = Console->AddLine(QStringLiteral("<a name=\"charlink\" params=\"x\">link</a> after"));
  };
  // The changes run in order, each starting from the state the previous one left.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"lines added", addLines},
      {"a line inserted in the middle", [&] { Console->AddLine(longText, middle); }},
      {"a short line replaced by a long one",
       [&] { Console->ReplaceLine(middle, longText, false); }},
      {"a long line replaced by a short one",
       [&] { Console->ReplaceLine(middle, "short", false); }},
      {"a line deleted", [&] { Console->DeleteLine(middle); }},
      {"narrower", [&] { Console->resize(Console->width() - 150, Console->height()); }},
      {"painted", [&] { Paint(); }},
      {"a bigger font",
       [&] {
         Console->SetFont(TChatFont{QFont(QStringLiteral("DejaVu Sans"), 14), kInk});
       }},
      {"line spacing", [&] { Console->SetLineSpacing(3); }},
      {"left margin", [&] { Console->SetLeftMargin(20); }},
      {"hanging indent", [&] { Console->SetIndentType(itHanging); }},
      {"time stamps", [&] { Console->SetTimestampVisible(true); }},
      {"time stamp format", [&] { Console->SetTimestampFormat("[yyyy-mm-dd hh:nn:ss]"); }},
      {"a taller hover font, hovered and painted",
       [&] {
         Console->Links().SetHoverFont(TChatFont{QFont(QStringLiteral("DejaVu Sans"), 30), kInk});
         Paint();
         const int height = link->Height;
         // Steps 4 pixels at a time along the link's middle until hover is reported.
         for (int x = 0; x < Console->UsableWidth() && !Console->LinkInformation().Valid; x += 4) {
           Move(QPoint(x, LineTop(link) + height / 2));
         }
         ASSERT_TRUE(Console->LinkInformation().Valid);
         Paint();
         // The larger hover font makes the hovered line taller once painted.
         EXPECT_GT(link->Height, height);
       }},
      {"added while scrolled up, kept over the limit",
       [&] {
         // The limit equals the present count, so the next batch goes over it while scrolled up.
         Console->SetLimit(Console->LineCount());
         Console->ScrollTo(40);
         addLines();
       }},
      {"added at the bottom, trimmed to the limit",
       [&] {
         Console->ScrollTo(0);
         Console->AddLine(longText);
       }},
      {"limit lowered", [&] { Console->SetLimit(7); }},
      {"wider", [&] { Console->resize(Console->width() + 300, Console->height()); }},
      {"cleared", [&] { Console->Clear(); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    change();
    // Sums each line's height plus the line spacing from newest to oldest.
    long long total = 0;
    for (const TMessageNode* line = Console->Newest(); line != nullptr; line = line->Older) {
      // Every line must have been laid out for the current usable width.
      ASSERT_EQ(line->LayoutWidth, Console->UsableWidth());
      total += line->Height + Console->LineSpacing();
    }
    const int expected = static_cast<int>(std::max(0LL, total - Console->DefaultRowHeight()));
    EXPECT_EQ(Console->MaximumOffset(), expected);
    EXPECT_EQ(Console->verticalScrollBar()->maximum(), expected);
  }
}

TEST_F(ChatConsoleTest, OnTextAddedReportsEachBatchOnce) {
  std::vector<std::pair<int, bool>> events;
  // Records how many lines each report covers and whether the user was scrolled up.
  Console->OnTextAdded = [&](TChatConsole* sender, int count, bool scrolledUp) {
    EXPECT_EQ(sender, Console.get());
    events.emplace_back(count, scrolledUp);
  };
  // Between BeginUpdate and EndUpdate added lines are counted but not reported.
  Console->BeginUpdate();
  for (int i = 0; i < 30; ++i) {
    Console->AddLine(QStringLiteral("line %1").arg(i));
  }
  EXPECT_TRUE(events.empty());
  Console->EndUpdate();
  Console->ScrollTo(10);
  Console->AddLine(QStringLiteral("while up"));
  // The batch is reported once as 30 at the bottom; the later line as 1 while scrolled up.
  EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{30, false}, {1, true}}));
}

// ---- Mouse
// ---------------------------------------------------------------------------------------

TEST_F(ChatConsoleTest, ADragAcrossLinesCopiesTheSelectedRowsOldestFirst) {
  Console->SetIndentType(itNone);
  TMessageNode* first = Console->AddLine(QStringLiteral("alpha beta gamma"));
  Console->AddLine(QStringLiteral("delta <b>epsilon</b>"));
  TMessageNode* last = Console->AddLine(QStringLiteral("zeta eta theta"));
  Paint();
  std::vector<QString> selections;
  Console->OnSelect = [&](TChatConsole*, const QString& text) { selections.push_back(text); };

  // Three pixels into "beta" and four below its line's top, so the press lands on the word.
  const QPoint from(TextX(first, QStringLiteral("beta")) + 3, LineTop(first) + 4);
  const QPoint to(TextX(last, QStringLiteral("eta")) + 3, LineTop(last) + 4);
  Press(from);
  Move(from + QPoint(2, 2)); // under 5 pixels: no drag yet
  Move(to);
  const QImage selecting = Grab();
  Release(to);
  ASSERT_EQ(selections.size(), 1u);
  // Rows are joined with CR LF, oldest first, from the pressed word to the released one; bold
  // mark-up gives no text.
  EXPECT_EQ(selections[0], QStringLiteral("beta gamma\r\ndelta epsilon\r\nzeta eta"));

  // While dragging the selected text is drawn in the console colour on the highlight.
  EXPECT_GT(CountColor(selecting, kHighlight), 200);
  // Nothing left of the pressed point on the first line is highlighted, with 5 pixels of slack.
  EXPECT_EQ(CountColor(selecting, kHighlight, QRect(0, LineTop(first), from.x() - 5, 4)), 0);
  // After the copy nothing stays highlighted.
  EXPECT_EQ(CountColor(Grab(), kHighlight), 0);

  // A press and release without moving 5 pixels copies nothing.
  Press(from);
  Move(from + QPoint(4, 0));
  Release(from + QPoint(4, 0));
  EXPECT_EQ(selections.size(), 1u);
}

TEST_F(ChatConsoleTest, WrappedRowsOfOneSourceRowCopyAsOneRowAndBreaksSplitRows) {
  Console->SetIndentType(itNone);
  QString many;
  for (int i = 0; i < 30; ++i) {
    many += QStringLiteral("w%1 ").arg(i);
  }
  // Wrapped words, then a break, then an unselectable word.
  TMessageNode* line = Console->AddLine(many.trimmed() + QStringLiteral("<br>after <noselect>"
                                                                        "hidden</noselect>"));
  ASSERT_GE(line->RowHeights.size(), 3);
  Paint();
  std::vector<QString> selections;
  Console->OnSelect = [&](TChatConsole*, const QString& text) { selections.push_back(text); };
  // Pressing just above the line and releasing at the viewport's bottom right selects the whole
  // line.
  Press(QPoint(1, LineTop(line) - 3));
  Move(QPoint(399, View()->height() - 1));
  Release(QPoint(399, View()->height() - 1));
  ASSERT_EQ(selections.size(), 1u);
  // The space before the unselectable word is still selected.
  EXPECT_EQ(selections[0], many.trimmed() + QStringLiteral("\r\nafter "));
}

class ChatConsoleLinkTest : public ChatConsoleTest {
protected:
  void SetUp() override {
    ChatConsoleTest::SetUp();
    Console->SetIndentType(itNone);
    // A tooltip of the console's own, to check it comes back when hover ends.
    Console->setToolTip(QStringLiteral("console hint"));
    // Each link event is recorded as name, params and hint joined by bars.
    Console->OnLink = [this](TChatConsole*, const QString& name, const QString& params,
                             const QString& hint) {
      Links.push_back(name + QLatin1Char('|') + params + QLatin1Char('|') + hint);
    };
  }
  TMessageNode* AddLinkLine() {
    TMessageNode* line = Console->AddLine(
        QStringLiteral("<a name=\"charlink\" params=\"Bob\" hint=\"Talk to Bob\">Bob</a>"
                       " says hi"));
    // Painted so LineTop and TextX see the laid-out line.
    Paint();
    return line;
  }
  QPoint OverLink(const TMessageNode* line) const {
    // A point 3 pixels into the link's text and 4 below the line's top.
    return QPoint(TextX(line, QStringLiteral("Bob")) + 3, LineTop(line) + 4);
  }

  std::vector<QString> Links;
};

TEST_F(ChatConsoleLinkTest, HoverChangesTheCursorAndTheHint) {
  TMessageNode* line = AddLinkLine();
  EXPECT_FALSE(Console->LinkInformation().Valid);
  Move(OverLink(line));
  const TLinkInformation info = Console->LinkInformation();
  EXPECT_TRUE(info.Valid);
  EXPECT_EQ(info.Name, QStringLiteral("charlink"));
  EXPECT_EQ(info.Params, QStringLiteral("Bob"));
  EXPECT_EQ(View()->cursor().shape(), Qt::PointingHandCursor);
  // Hovering shows the link's hint in place of the console's tooltip.
  EXPECT_EQ(Console->toolTip(), QStringLiteral("Talk to Bob"));

  Paint();
  // Far right on the same line, past the text, is off the link.
  Move(QPoint(350, LineTop(line) + 4));
  EXPECT_FALSE(Console->LinkInformation().Valid);
  EXPECT_EQ(View()->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(Console->toolTip(), QStringLiteral("console hint"));

  Paint();
  Move(OverLink(line));
  ASSERT_TRUE(Console->LinkInformation().Valid);
  // Leaving the viewport drops the hover as a move off the link does.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(View(), &leave);
  EXPECT_FALSE(Console->LinkInformation().Valid);
  EXPECT_EQ(Console->toolTip(), QStringLiteral("console hint"));
}

TEST_F(ChatConsoleLinkTest, HoverSwitchesToTheHoverFont) {
  TMessageNode* line = AddLinkLine();
  const QColor blue(0, 0, 255);
  const QRect area(0, LineTop(line), 400, line->Height);
  // Exact blue pixels in the link's line before any hover.
  const int plain = CountColor(Grab(), blue, area);
  EXPECT_GT(plain, 5);
  Move(OverLink(line));
  const int hovered = CountColor(Grab(), blue, area);
  // The underline adds about a pixel row under the name.
  EXPECT_GE(hovered, plain + Advance(QStringLiteral("Bob")) - 4);

  // A link with its effect off keeps the surrounding font until hovered.
  Console->Clear();
  // With its effect off the link is drawn in the surrounding black until hovered.
  TMessageNode* off =
      Console->AddLine(QStringLiteral("<a name=x params=y effect=OFF>Bob</a> rest"));
  Paint();
  EXPECT_EQ(CountColor(Grab(), blue), 0);
  Move(OverLink(off));
  ASSERT_TRUE(Console->LinkInformation().Valid);
  EXPECT_GT(CountColor(Grab(), blue), 5);
}

TEST_F(ChatConsoleLinkTest, AClickActivatesTheLinkButAClickEndingADragDoesNot) {
  TMessageNode* line = AddLinkLine();
  int clicks = 0;
  Console->OnClick = [&](TChatConsole*) { ++clicks; };
  // The hover is set first so the click lands on a known link.
  Move(OverLink(line));
  // A click on a link gives one link event and one click event.
  QTest::mouseClick(View(), Qt::LeftButton, {}, OverLink(line));
  EXPECT_EQ(Links, (std::vector<QString>{QStringLiteral("charlink|Bob|Talk to Bob")}));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(Opened.empty()); // not a URL link

  // The drag starts off the link and ends on it; the release still counts as a click but activates
  // no link.
  Press(QPoint(300, LineTop(line) + 4));
  Move(OverLink(line));
  Release(OverLink(line));
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(Links.size(), 1u);
}

TEST_F(ChatConsoleLinkTest, OnlyWebMailAndNewsAddressesAreOpened) {
  struct TCase {
    const char* Markup;
    bool ParseURLs;
    const char* Opened; // nullptr: nothing is opened
  };
  // Each case gives mark-up, whether URLs are detected, and the address expected to be opened, if
  // any.
  const TCase cases[] = {
      {"<a name=URL params=\"http://www.example.com/a\" type=URL>go</a>", false,
       "http://www.example.com/a"},
      {"<a name=URL params=\"https://www.example.com/\" type=url>go</a>", false,
       "https://www.example.com/"},
      {"<a name=URL params=\"mailto:bob@example.com\" type=URL>go</a>", false,
       "mailto:bob@example.com"},
      {"<a name=URL params=\"news://news.example/veyra\" type=URL>go</a>", false,
       "news://news.example/veyra"},
      {"<a name=URL params=\"file:///etc/passwd\" type=URL>go</a>", false, nullptr},
      {"<a name=URL params=\"javascript:alert(1)\" type=URL>go</a>", false, nullptr},
      {"<a name=URL params=\"C:\\Windows\\notepad.exe\" type=URL>go</a>", false, nullptr},
      {"<a name=URL params=\"ftp://ftp.example/\" type=URL>go</a>", false, nullptr},
      {"<a name=URL params=\"http://www.example.com/\">go</a>", false, nullptr}, // not type URL
      {"<a name=URL params=\"\" type=URL>go</a>", false, nullptr},
      {"go http://www.example.com/x?a=1&amp;b=2", true, "http://www.example.com/x?a=1&b=2"},
  };
  // Each case starts from an empty console, hovers the link, clicks it and compares what was
  // opened.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Markup);
    Opened.clear();
    Console->Clear();
    TMessageNode* line = Console->AddLine(QString::fromLatin1(c.Markup), nullptr, c.ParseURLs);
    Paint();
    const int x = c.ParseURLs ? TextX(line, QStringLiteral("http://www.example.com/x?a=1&b=2"))
                              : TextX(line, QStringLiteral("go"));
    const QPoint point(x + 3, LineTop(line) + 4);
    Move(point);
    ASSERT_TRUE(Console->LinkInformation().Valid);
    QTest::mouseClick(View(), Qt::LeftButton, {}, point);
    if (c.Opened == nullptr) {
      EXPECT_TRUE(Opened.empty());
    } else {
      EXPECT_EQ(Opened, (std::vector<QString>{QString::fromLatin1(c.Opened)}));
    }
    // Moving away drops the hover before the next case.
    Move(QPoint(399, 1));
  }

  // Without the option nothing is opened, but the link event still comes.
  Console->SetOptions(kAllConsoleOptions & ~TConsoleOptions(coAutoOpenURLLinks));
  Opened.clear();
  Links.clear();
  Console->Clear();
  TMessageNode* line = Console->AddLine(QStringLiteral("<a name=URL params=\"http://a.example/\" "
                                                       "type=URL>go</a>"));
  Paint();
  const QPoint point(TextX(line, QStringLiteral("go")) + 3, LineTop(line) + 4);
  Move(point);
  QTest::mouseClick(View(), Qt::LeftButton, {}, point);
  EXPECT_TRUE(Opened.empty());
  EXPECT_EQ(Links.size(), 1u);
}

TEST_F(ChatConsoleLinkTest, DeletingOrTrimmingTheHoveredLineDropsTheHover) {
  TMessageNode* line = AddLinkLine();
  Move(OverLink(line));
  ASSERT_TRUE(Console->LinkInformation().Valid);
  const QPoint where = OverLink(line);
  // Deleting the hovered line clears the hover, the cursor and the tooltip at once.
  Console->DeleteLine(line);
  EXPECT_FALSE(Console->LinkInformation().Valid);
  EXPECT_EQ(View()->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(Console->toolTip(), QStringLiteral("console hint"));
  Move(where); // the old hot rectangle is gone with its line
  QTest::mouseClick(View(), Qt::LeftButton, {}, where);
  EXPECT_TRUE(Links.empty());

  // Trimming: the hovered line is the oldest when the limit is reached.
  Console->SetLimit(2);
  line = AddLinkLine();
  Console->AddLine(QStringLiteral("second"));
  Paint();
  Move(OverLink(line));
  ASSERT_TRUE(Console->LinkInformation().Valid);
  const QPoint old = OverLink(line);
  Console->AddLine(QStringLiteral("third")); // trims the hovered line
  EXPECT_EQ(Console->LineCount(), 2);
  EXPECT_FALSE(Console->LinkInformation().Valid);
  Move(old);
  QTest::mouseClick(View(), Qt::LeftButton, {}, old);
  EXPECT_TRUE(Links.empty());

  // Replacing a hovered line drops the hover too.
  line = AddLinkLine();
  Move(OverLink(line));
  ASSERT_TRUE(Console->LinkInformation().Valid);
  // Replacing the hovered line's content also drops its hover.
  Console->ReplaceLine(line, QStringLiteral("plain now"), false);
  EXPECT_FALSE(Console->LinkInformation().Valid);
}

// ---- Blinking, pictures
// ----------------------------------------------------------------------------

class TPaintCounter : public QObject {
public:
  int Paints = 0;

protected:
  // Counts paint events on the watched object and lets each one through.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++Paints;
    }
    return QObject::eventFilter(watched, event);
  }
};

TEST_F(ChatConsoleTest, BlinkingRepaintsOnlyWhenABlinkingElementIsInView) {
  TPaintCounter counter;
  // Counts paints of the viewport.
  View()->installEventFilter(&counter);
  TMessageNode* line = Console->AddLine(QStringLiteral("<blink>flash</blink>"));
  Paint();
  const QRect area(0, LineTop(line), 400, line->Height);
  // Visible to start with.
  EXPECT_GT(CountNear(Grab(), kInk, area), 20);

  counter.Paints = 0;
  Console->BlinkTimerFired(); // hidden phase
  // The tick's repaint is queued, so events are processed before counting.
  QCoreApplication::processEvents();
  EXPECT_GE(counter.Paints, 1);
  // No ink remains in the line during the hidden phase.
  EXPECT_EQ(CountNear(Grab(), kInk, area), 0);
  Console->BlinkTimerFired();
  EXPECT_GT(CountNear(Grab(), kInk, area), 20);

  // Scrolled out of view, the timer causes no paint.
  for (int i = 0; i < 40; ++i) {
    Console->AddLine(QStringLiteral("steady %1").arg(i));
  }
  Paint();
  // Paints still pending from the additions are flushed before the count is reset.
  QCoreApplication::processEvents();
  counter.Paints = 0;
  Console->BlinkTimerFired();
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.Paints, 0);
  View()->removeEventFilter(&counter);
}

// Each tick of the blink timer repaints the console; the blinking line's phases differ only
// inside its own rows, and what the screen shows is what a fresh paint draws.
TEST_F(ChatConsoleTest, ABlinkTickChangesNothingOutsideTheBlinkingLine) {
  // Plain blinking text, a tall blinking word that raises its row, and blinking text over several
  // wrapped rows; the descending letters test ink below each row's baseline.
  for (const QString& text :
       {QStringLiteral("<blink>flash gjpq</blink>"),
        QStringLiteral("small <blink><font size=20>BIG gjpq</font></blink>"),
        QStringLiteral("x <blink><i>") + QStringLiteral("wrapped gjpq ").repeated(12) +
            QStringLiteral("</i></blink> y")}) {
    Console->Clear();
    Console->AddLine(QStringLiteral("above gjpq"));
    TMessageNode* line = Console->AddLine(text);
    Console->AddLine(QStringLiteral("below gjpq"));
    Paint();
    const QImage shown = Grab();
    Console->BlinkTimerFired();
    QCoreApplication::processEvents();
    const QImage hidden = Grab();
    const QRect own(0, LineTop(line), View()->width(), line->Height);
    // The hidden phase shows more paper inside the line's own rows.
    EXPECT_GT(CountColor(hidden, kPaper, own), CountColor(shown, kPaper, own)) << "it blinks";
    // Every pixel row outside the blinking line is identical in both phases.
    for (int y = 0; y < shown.height(); ++y) {
      if (own.contains(0, y)) {
        continue;
      }
      ASSERT_EQ(QImage(shown.copy(0, y, shown.width(), 1)), hidden.copy(0, y, hidden.width(), 1))
          << text.toStdString() << " row " << y;
    }
    Console->BlinkTimerFired();
    // The second tick brings back exactly the first picture.
    EXPECT_EQ(Grab(), shown);
  }
}

TEST_F(ChatConsoleTest, PicturesAreDrawnFromTheImageList) {
  auto emoticons = TChatConsoleImageList::CreateEmoticonList();
  // The built-in list holds 12 pictures.
  ASSERT_EQ(emoticons->Count(), 12);
  Console->SetImageList(emoticons.get());
  Console->SetIndentType(itNone);
  TMessageNode* line = Console->AddLine(QStringLiteral("hi <img index=0> <img 99> there"));
  // Pictures are 19 pixels tall, so the line is as tall as the picture or the text, whichever is
  // taller.
  EXPECT_EQ(line->Height, std::max(19, TextHeight()));
  const QImage image = Grab();
  // The picture starts right after "hi" and its space.
  const int x = TextX(line, QStringLiteral("hi")) + Advance(QStringLiteral("hi "));
  const QRect picture(x, LineTop(line), 19, 19);
  // The smile's yellow face.
  int yellow = 0;
  for (int y = picture.top(); y <= picture.bottom(); ++y) {
    for (int px = picture.left(); px <= picture.right(); ++px) {
      const QColor c = image.pixelColor(px, y);
      // Strong red and green with little blue counts as the face's yellow.
      if (c.red() > 200 && c.green() > 150 && c.blue() < 120) {
        ++yellow;
      }
    }
  }
  EXPECT_GT(yellow, 100);
  // A number outside the list draws nothing but keeps its width.
  EXPECT_EQ(TextX(line, QStringLiteral("there")),
            x + 19 + Advance(QStringLiteral(" ")) + 19 + Advance(QStringLiteral(" ")));

  // Destroying the list clears it from the console.
  emoticons.reset();
  EXPECT_EQ(Console->ImageList(), nullptr);
  Grab();
  EXPECT_EQ(line->Height, TextHeight());
}

} // namespace
} // namespace tessra
