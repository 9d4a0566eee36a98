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
const QColor kMarker(0, 0, 200);

// A console of a fixed size, black on white, with a known highlight colour for the marker.
class ConsoleMarkerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    Console = std::make_unique<TChatConsole>();
    Console->SetEdge(etNone);
    QPalette palette = Console->palette();
    palette.setColor(QPalette::Highlight, kMarker);
    Console->setPalette(palette);
    Console->SetColor(kPaper);
    Console->SetFont(TChatFont{QFont(QStringLiteral("DejaVu Sans"), 10), QColor(0, 0, 0)});
    Console->resize(400 + Console->verticalScrollBar()->sizeHint().width(), 300);
    Console->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Console.get()));
    QCoreApplication::processEvents();
  }

  QWidget* View() const { return Console->viewport(); }
  QImage Grab() const { return View()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // Whether the whole pixel row `y` of the view is in the marker colour.
  bool MarkerRow(const QImage& image, int y) const {
    if (y < 0 || y >= image.height()) {
      return false;
    }
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) != kMarker) {
        return false;
      }
    }
    return true;
  }
  int MarkerRows(const QImage& image) const {
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
      rows += MarkerRow(image, y) ? 1 : 0;
    }
    return rows;
  }
  // Screen top of a line at the current offset.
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
  void AddLines(int count) {
    for (int i = 0; i < count; ++i) {
      Console->AddLine(QStringLiteral("line %1").arg(i));
    }
  }

  std::unique_ptr<TChatConsole> Console;
};

TEST_F(ConsoleMarkerTest, TheMarkerIsDrawnAboveItsLineWithoutChangingAnyHeight) {
  AddLines(3);
  TMessageNode* marked = Console->AddLine(QStringLiteral("new since you looked"));
  AddLines(2);
  Grab();
  const int maximum = Console->MaximumOffset();
  const int height = marked->Height;
  const QImage plain = Grab();
  EXPECT_EQ(MarkerRows(plain), 0);

  Console->SetMarkerBefore(marked);
  EXPECT_EQ(Console->MarkerLine(), marked);
  const QImage marked1 = Grab();
  const int top = LineTop(marked);
  EXPECT_TRUE(MarkerRow(marked1, top - 1));
  EXPECT_TRUE(MarkerRow(marked1, top));
  EXPECT_EQ(MarkerRows(marked1), 2);
  EXPECT_EQ(marked->Height, height);
  EXPECT_EQ(Console->MaximumOffset(), maximum);
  EXPECT_EQ(LineTop(marked), top);

  // One marker at a time: setting it elsewhere moves it.
  Console->SetMarkerBefore(Console->Newest());
  const QImage moved = Grab();
  EXPECT_EQ(MarkerRows(moved), 2);
  EXPECT_TRUE(MarkerRow(moved, LineTop(Console->Newest())));

  Console->ClearMarker();
  EXPECT_EQ(Console->MarkerLine(), nullptr);
  EXPECT_TRUE(Grab() == plain);
}

TEST_F(ConsoleMarkerTest, AnArmedConsoleMarksOnlyTheNextNewestLine) {
  AddLines(2);
  Console->SetMarkerArmed(true);
  // A line inserted among the old ones is not new at the bottom.
  Console->AddLine(QStringLiteral("inserted"), Console->Oldest());
  EXPECT_EQ(Console->MarkerLine(), nullptr);
  TMessageNode* next = Console->AddLine(QStringLiteral("next"));
  EXPECT_EQ(Console->MarkerLine(), next);
  EXPECT_FALSE(Console->IsMarkerArmed());
  Console->AddLine(QStringLiteral("later"));
  EXPECT_EQ(Console->MarkerLine(), next);

  // Disarmed before a line came, nothing is marked anew.
  Console->SetMarkerArmed(true);
  Console->SetMarkerArmed(false);
  Console->AddLine(QStringLiteral("after coming back"));
  EXPECT_EQ(Console->MarkerLine(), next);
}

TEST_F(ConsoleMarkerTest, TheMarkerGoesWithItsLine) {
  // Each way a line leaves the console drops the marker with it; replacing the text keeps it.
  AddLines(3);
  TMessageNode* marked = Console->Newest()->Older;
  Console->SetMarkerBefore(marked);
  Console->ReplaceLine(marked, QStringLiteral("replaced"), false);
  EXPECT_EQ(Console->MarkerLine(), marked);
  Console->DeleteLine(marked);
  EXPECT_EQ(Console->MarkerLine(), nullptr);

  Console->SetMarkerBefore(Console->Oldest());
  Console->SetLimit(2);
  Console->AddLine(QStringLiteral("pushes the oldest out"));
  EXPECT_EQ(Console->MarkerLine(), nullptr);

  Console->SetMarkerBefore(Console->Newest());
  Console->Clear();
  EXPECT_EQ(Console->MarkerLine(), nullptr);
  EXPECT_EQ(MarkerRows(Grab()), 0);
}

TEST_F(ConsoleMarkerTest, EscapeInTheConsoleClearsTheMarker) {
  AddLines(3);
  Console->SetMarkerBefore(Console->Newest());
  QTest::keyClick(Console.get(), Qt::Key_Escape);
  EXPECT_EQ(Console->MarkerLine(), nullptr);
}

TEST_F(ConsoleMarkerTest, ScrollingTheMarkerOutOfViewAtTheTopClearsIt) {
  Console->Scrolling().SetSmoothScrolling(false);
  AddLines(60);
  TMessageNode* marked = Console->Newest();
  for (int i = 0; i < 10; ++i) {
    marked = marked->Older;
  }
  Console->SetMarkerBefore(marked);
  Grab();
  const int row = marked->Height;
  ASSERT_GT(LineTop(marked), 0);

  // New lines push it up and out of view: the user has not looked, so it stays.
  for (int i = 0; i < 30; ++i) {
    Console->AddLine(QStringLiteral("more"));
  }
  Grab();
  ASSERT_LT(LineTop(marked), 0);
  EXPECT_EQ(Console->MarkerLine(), marked);

  // Scrolling up to it and further keeps it; scrolling down until it leaves at the top clears
  // it, and not a step earlier.
  const int reach = -LineTop(marked) + 2 * row;
  Console->ScrollTo(reach);
  Grab();
  ASSERT_EQ(LineTop(marked), 2 * row);
  Console->ScrollTo(reach + 5 * row);
  EXPECT_EQ(Console->MarkerLine(), marked);
  Console->ScrollTo(reach - 2 * row);
  Grab();
  ASSERT_EQ(LineTop(marked), 0);
  EXPECT_EQ(Console->MarkerLine(), marked);
  Console->ScrollBy(-1);
  EXPECT_EQ(Console->MarkerLine(), nullptr);
}

} // namespace
} // namespace tessra
