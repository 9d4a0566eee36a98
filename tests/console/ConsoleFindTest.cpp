/*
 * Tests the find feature of a shown TChatConsole. It counts matches over the whole history, steps
 * through them newest-first with wrapping and scrolls the current one into view. It also paints
 * matches behind the text and keeps the match list in step as lines are replaced, deleted, added,
 * trimmed or cleared. The fixture fills a 200-pixel-high view with 60 lines, so most of them start
 * out of sight. Helpers work out a line's screen top from the console's offset and count pixels of
 * the two fill colours in a grab of the viewport.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include "console/ChatConsole.h"

namespace tessra {
namespace {

const QColor kPaper(255, 255, 255);
// The fills expected behind an ordinary match and behind the current one; PixelsOf compares exact
// colours, so these must differ from the paper, from the black text and from each other.
const QColor kFound(255, 235, 120);
const QColor kCurrent(255, 165, 60);

// A shown console of a fixed size, black on white, holding many more lines than it shows.
class ConsoleFindTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    Console = std::make_unique<TChatConsole>();
    Console->SetEdge(etNone);
    Console->SetColor(kPaper);
    Console->SetFont(TChatFont{QFont(QStringLiteral("DejaVu Sans"), 10), QColor(0, 0, 0)});
    // The scroll bar's hinted width is added so that the part left beside it for text comes out
    // near 400 pixels.
    Console->resize(400 + Console->verticalScrollBar()->sizeHint().width(), 200);
    Console->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Console.get()));
    for (int i = 0; i < 60; ++i) {
      Lines.push_back(Console->AddLine(QStringLiteral("line %1 <b>plain</b> words").arg(i)));
    }
    // Lets the events queued by the 60 additions run before any test reads heights or offsets.
    QCoreApplication::processEvents();
  }

  // The screen top of `wanted` with the view at its target offset.
  int TargetTop(const TMessageNode* wanted) const {
    // Starts at the view's bottom plus the target offset and walks from the newest line to older
    // ones, taking off each height; with a 200-pixel view, offset 0 and a 20-pixel newest line,
    // that line's top is 180.
    int y = Console->viewport()->height() + Console->TargetOffset();
    for (const TMessageNode* line = Console->Newest(); line != nullptr; line = line->Older) {
      y -= line->Height;
      if (line == wanted) {
        return y;
      }
    }
    // The line was not found in the list.
    return -1;
  }
  bool InView(const TMessageNode* line) const {
    const int top = TargetTop(line);
    // True only when the whole line fits between the view's top and bottom at the target offset.
    return top >= 0 && top + line->Height <= Console->viewport()->height();
  }
  int PixelsOf(const QColor& colour) {
    const QImage image =
        Console->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        // Only exact matches count, so blended pixels at the edges of letters are left out.
        count += image.pixelColor(x, y) == colour ? 1 : 0;
      }
    }
    return count;
  }

  std::unique_ptr<TChatConsole> Console;
  std::vector<TMessageNode*> Lines; // oldest first
};

TEST_F(ConsoleFindTest, CountsFromTheNewestAndStepsBackThroughHistoryScrollingEachIntoView) {
  Console->ReplaceLine(Lines[3], QStringLiteral("an old Needle here"), false);
  Console->ReplaceLine(Lines[30], QStringLiteral("needle and NEEDLE"), false);
  Console->ReplaceLine(Lines[58], QStringLiteral("needles"), false);

  EXPECT_EQ(Console->Find(QStringLiteral("needle"), {}), 4);
  EXPECT_EQ(Console->CurrentFoundIndex(), 0);
  EXPECT_EQ(Console->CurrentFoundLine(), Lines[58]);
  EXPECT_EQ(Console->Find(QStringLiteral("needle"), {.MatchCase = false, .WholeWord = true}), 3);
  EXPECT_EQ(Console->CurrentFoundLine(), Lines[30]);
  EXPECT_TRUE(InView(Lines[30]));

  Console->FindNext(); // the second match of the same line
  EXPECT_EQ(Console->CurrentFoundLine(), Lines[30]);
  Console->FindNext();
  EXPECT_EQ(Console->CurrentFoundLine(), Lines[3]);
  EXPECT_TRUE(InView(Lines[3]));
  EXPECT_GT(Console->TargetOffset(), 0);
  Console->FindNext(); // wraps to the newest
  EXPECT_EQ(Console->CurrentFoundIndex(), 0);
  Console->FindPrevious(); // and back
  EXPECT_EQ(Console->CurrentFoundLine(), Lines[3]);
}

// Line markup is "<b>plain</b> words"; only the shown words are searched, so all 60 lines match
// while the tag matches none.
TEST_F(ConsoleFindTest, SearchesTheShownWordsNotTheMarkup) {
  EXPECT_EQ(Console->Find(QStringLiteral("<b>"), {}), 0);
  EXPECT_EQ(Console->Find(QStringLiteral("PLAIN WORDS"), {}), 60);
  EXPECT_EQ(Console->Find(QStringLiteral("PLAIN WORDS"), {.MatchCase = true, .WholeWord = false}),
            0);
  EXPECT_EQ(Console->Find(QString(), {}), 0);
  EXPECT_EQ(Console->CurrentFoundIndex(), -1);
}

TEST_F(ConsoleFindTest, MatchesAreFilledBehindTheTextTheCurrentOneApartUntilCleared) {
  // Gives the view one pass of the event loop to come to rest before the first grab.
  QTest::qWait(1); // the view rests at the bottom
  ASSERT_EQ(PixelsOf(kFound), 0);
  ASSERT_EQ(Console->Find(QStringLiteral("words"), {}), 60);
  // Retries until the fill appears, because painting follows Find only after events run.
  QTRY_VERIFY(PixelsOf(kCurrent) > 0);
  const int current = PixelsOf(kCurrent);
  // Every line holds "words", so the other lines in view add kFound pixels beyond the one current
  // line.
  EXPECT_GT(PixelsOf(kFound), current); // the other lines in view
  Console->ClearFind();
  EXPECT_EQ(PixelsOf(kFound) + PixelsOf(kCurrent), 0);
}

TEST_F(ConsoleFindTest, ChangedOrDroppedLinesLeaveTheMatches) {
  Console->ReplaceLine(Lines[10], QStringLiteral("needle"), false);
  Console->ReplaceLine(Lines[20], QStringLiteral("needle"), false);
  Console->ReplaceLine(Lines[40], QStringLiteral("needle"), false);
  ASSERT_EQ(Console->Find(QStringLiteral("needle"), {}), 3);
  Console->FindNext();
  ASSERT_EQ(Console->CurrentFoundLine(), Lines[20]);

  Console->DeleteLine(Lines[40]); // a newer one goes: the current match stays
  EXPECT_EQ(Console->FoundCount(), 2);
  EXPECT_EQ(Console->CurrentFoundLine(), Lines[20]);
  Console->ReplaceLine(Lines[20], QStringLiteral("no longer"), false); // the current one goes
  EXPECT_EQ(Console->FoundCount(), 1);
  EXPECT_EQ(Console->CurrentFoundLine(), Lines[10]);
  Console->Clear();
  EXPECT_EQ(Console->FoundCount(), 0);
  EXPECT_EQ(Console->CurrentFoundLine(), nullptr);
  // With no matches, FindNext is expected to do nothing rather than fail.
  Console->FindNext(); // nothing to move to
}

TEST_F(ConsoleFindTest, NewLinesAreSearchedUntilTheFindIsClearedAndTrimmedLinesLeave) {
  Console->ReplaceLine(Lines[0], QStringLiteral("needle"), false);
  Console->ReplaceLine(Lines[50], QStringLiteral("needle"), false);
  ASSERT_EQ(Console->Find(QStringLiteral("needle"), {}), 2);
  Console->FindNext();
  ASSERT_EQ(Console->CurrentFoundLine(), Lines[0]);
  int changes = 0;
  QObject::connect(Console.get(), &TChatConsole::FoundChanged, [&changes] { ++changes; });

  TMessageNode* added = Console->AddLine(QStringLiteral("a needle and a needle"));
  EXPECT_EQ(Console->FoundCount(), 4);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Console->CurrentFoundLine(), Lines[0]) << "the current match stays where it was";
  EXPECT_EQ(Console->CurrentFoundIndex(), 3);
  Console->FindPrevious();
  EXPECT_EQ(Console->CurrentFoundLine(), Lines[50]);
  Console->FindPrevious();
  EXPECT_EQ(Console->CurrentFoundLine(), added);

  Console->ScrollTo(0);                    // lines are trimmed only at the bottom
  Console->SetLimit(Console->LineCount()); // the oldest line goes with its match as one comes
  Console->AddLine(QStringLiteral("no match"));
  EXPECT_EQ(Console->FoundCount(), 3);
  EXPECT_EQ(changes, 2);

  Console->ClearFind();
  Console->AddLine(QStringLiteral("needle"));
  // After ClearFind, new lines are no longer searched.
  EXPECT_EQ(Console->FoundCount(), 0);
}

} // namespace
} // namespace tessra
