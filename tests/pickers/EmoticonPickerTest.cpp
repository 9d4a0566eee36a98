/*
 * Checks that clicking the emoticon picker inserts a picture's first code at the caret of the
 * attached QTextEdit and reports the picture number and code through OnEmoticonChosen. Cells are
 * 19 pixels square in 4 columns and 3 rows, numbered row by row.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTextEdit>

#include "pickers/EmoticonPicker.h"

namespace tessra {
namespace {

TEST(EmoticonPicker, CellsInsertTheFirstCodeAtTheCaret) {
  QTextEdit input;
  input.setPlainText("ab");
  QTextCursor caret = input.textCursor();
  caret.setPosition(1);
  input.setTextCursor(caret);

  TEmoticonPicker picker;
  picker.SetInput(&input);
  // 4 × 19 by 3 × 19 gives 76 × 57 pixels.
  EXPECT_EQ(picker.size(), QSize(4 * 19, 3 * 19));
  std::vector<std::pair<int, QString>> chosen;
  picker.OnEmoticonChosen = [&](TEmoticonPicker&, int picture, const QString& code) {
    chosen.emplace_back(picture, code);
  };

  // The caret was put at 1, so the code lands between 'a' and 'b'.
  QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(9, 9)); // cell (0, 0)
  EXPECT_EQ(input.toPlainText(), "a:-)b");
  // Cell (1, 1) is picture 5, cell (3, 2) picture 11.
  QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(19 + 5, 19 + 5));
  // (75, 56) is the last pixel inside cell (3, 2); row 2 times 4 columns plus column 3 gives
  // picture 11.
  QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(3 * 19 + 18, 2 * 19 + 18));
  EXPECT_EQ(input.toPlainText(), "a:-):-O:-@b");
  EXPECT_EQ(chosen, (std::vector<std::pair<int, QString>>{{0, ":-)"}, {5, ":-O"}, {11, ":-@"}}));

  // x = 76 is one past the last column, so CellAt returns -1, as it does below the last row and
  // left of 0.
  EXPECT_EQ(picker.CellAt(QPoint(4 * 19, 0)), -1);
  EXPECT_EQ(picker.CellAt(QPoint(0, 3 * 19)), -1);
  EXPECT_EQ(picker.CellAt(QPoint(-1, 0)), -1);
  // Pictures run from 0 to 11, so 12 is out of range and nothing is chosen.
  picker.Choose(12);
  EXPECT_EQ(chosen.size(), 3u);
}

} // namespace
} // namespace tessra
