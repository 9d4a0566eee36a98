/*
 * Tests the font colour menu at two levels: TColorMenuState on its own, and a TColorMenu attached
 * to a QTextEdit. The state test feeds SetInputColor one colour after another on the same object.
 * It checks which mark each colour earns: Default, Custom, a default-palette cell or a
 * system-palette cell, and what colour the bar then shows. The widget tests click palette cells,
 * trigger the menu's actions and move the caret. They read the outcome back from the edit's typing
 * colour and from one pixel of the menu action's icon.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include "pickers/ColorMenu.h"
#include "pickers/ColorMenuState.h"
#include "pickers/ColorPalette.h"
#include "text/ColorPalettes.h"
#include "text/RichTextTransforms.h"

namespace tessra {
namespace {

const QColor kWindowText(0, 0, 0);
const QColor kOrange(0xFF, 0x66, 0x00);     // default palette cell 9
const QColor kSystemOnly(0x0A, 0x0B, 0x0C); // system palette cell 2 in the state tests
// kOther is in neither palette and is not the custom colour, so it takes the path where nothing
// matches.
const QColor kOther(0x12, 0x34, 0x56);

TEST(ColorMenuState, SetInputColorCheckMarks) {
  // kOrange sits both at index 3 of this system list and at default cell 9, yet its case expects
  // SystemCell -1, so a default-palette match leaves the system selection empty.
  TColorMenuState state(kWindowText, {QColor(1, 1, 1), QColor(2, 2, 2), kSystemOnly, kOrange});
  // The custom colour is set before the loop so that the "custom colour" case can match it.
  state.SetCustomColor(QColor(0x65, 0x43, 0x21));

  struct TCase {
    const char* Name;
    QColor Color;
    bool Default;
    bool Custom;
    int DefaultCell;
    int SystemCell;
    QColor Bar;
  };
  const std::vector<TCase> cases = {
      {"palette colour", kOrange, false, false, 9, -1, kOrange},
      // Black is also palette cell 0, but the default colour wins.
      {"default colour", kWindowText, true, false, -1, -1, kWindowText},
      {"system colour", kSystemOnly, false, false, -1, 2, kSystemOnly},
      {"custom colour", QColor(0x65, 0x43, 0x21), false, true, -1, -1, QColor(0x65, 0x43, 0x21)},
      {"palette cell again clears Custom", QColor(0xFF, 0xFF, 0xFF), false, false, 39, -1,
       QColor(0xFF, 0xFF, 0xFF)},
      {"a colour found nowhere checks Default", kOther, true, false, -1, -1, kWindowText},
  };
  // All cases run in order on one state object, so each case also checks that the marks of the
  // case before it were cleared. For example, white after the custom case turns Custom off again.
  for (const TCase& c : cases) {
    state.SetInputColor(c.Color);
    EXPECT_EQ(state.DefaultChecked, c.Default) << c.Name;
    EXPECT_EQ(state.CustomChecked, c.Custom) << c.Name;
    EXPECT_EQ(state.DefaultPaletteSelection, c.DefaultCell) << c.Name;
    EXPECT_EQ(state.SystemPaletteSelection, c.SystemCell) << c.Name;
    // For a colour found nowhere, ActiveColor falls back to the default colour (kWindowText), not
    // to the input colour.
    EXPECT_EQ(state.ActiveColor(), c.Bar) << c.Name;
  }
}

class ColorMenuTest : public ::testing::Test {
protected:
  void SetUp() override {
    Input = std::make_unique<QTextEdit>();
    Menu = std::make_unique<TColorMenu>();
    // The default colour is set before SetInput, so the menu starts with Default checked and a
    // black bar, as LayoutOfTheMenu expects.
    Menu->SetDefaultColor(kWindowText);
    Menu->SetInput(Input.get());
  }

  QColor BarColor() const {
    // The icon is rendered at kPictureSize and sampled in the middle of its bottom row, where the
    // tests expect the active colour.
    const QImage picture = Menu->menuAction()->icon().pixmap(TColorMenu::kPictureSize).toImage();
    return picture.pixelColor(TColorMenu::kPictureSize / 2, TColorMenu::kPictureSize - 1);
  }

  void Click(TColorPalette* palette, int cell) {
    // Clicking the centre of CellRect keeps the hit inside the cell whatever kCellSize is.
    QTest::mouseClick(palette, Qt::LeftButton, {}, palette->CellRect(cell).center());
  }

  std::unique_ptr<QTextEdit> Input;
  std::unique_ptr<TColorMenu> Menu;
};

TEST_F(ColorMenuTest, LayoutOfTheMenu) {
  EXPECT_EQ(Menu->title(), "Font Color");
  EXPECT_EQ(Menu->DefaultAction()->text(), "Default");
  EXPECT_EQ(Menu->CustomAction()->text(), "Custom");
  EXPECT_EQ(Menu->DefaultPalette()->Count(), 40);
  EXPECT_EQ(Menu->SystemPalette()->Count(), 30);
  // The default palette's 40 cells fill 8 columns by 5 rows exactly. The system palette's 30 cells
  // need 4 rows of 8, leaving two slots empty.
  EXPECT_EQ(Menu->DefaultPalette()->size(),
            QSize(8 * TColorPalette::kCellSize, 5 * TColorPalette::kCellSize));
  EXPECT_EQ(Menu->SystemPalette()->size(),
            QSize(8 * TColorPalette::kCellSize, 4 * TColorPalette::kCellSize));
  EXPECT_TRUE(Menu->DefaultAction()->isChecked());
  EXPECT_EQ(BarColor(), kWindowText);
}

TEST_F(ColorMenuTest, PaletteCellSetsTypingColourAndBar) {
  // Cell 9 holds kOrange. One click sets the edit's typing colour, selects the cell and takes the
  // mark off Default.
  Click(Menu->DefaultPalette(), 9);
  EXPECT_EQ(Input->textColor(), kOrange);
  EXPECT_EQ(Menu->DefaultPalette()->Selection(), 9);
  EXPECT_EQ(Menu->SystemPalette()->Selection(), -1);
  EXPECT_FALSE(Menu->DefaultAction()->isChecked());
  EXPECT_EQ(BarColor(), kOrange);

  // Triggering Default restores the window-text colour and clears the palette selection.
  Menu->DefaultAction()->trigger();
  EXPECT_EQ(Input->textColor(), kWindowText);
  EXPECT_TRUE(Menu->DefaultAction()->isChecked());
  EXPECT_EQ(Menu->DefaultPalette()->Selection(), -1);
  EXPECT_EQ(BarColor(), kWindowText);
}

TEST_F(ColorMenuTest, CustomAsksForAColour) {
  // offered stays an invalid QColor if the picker is never asked; the first trigger expects it
  // still invalid, because no custom colour exists yet.
  QColor offered;
  Menu->PickCustomColor = [&](TColorMenu&, const QColor& initial) {
    offered = initial;
    return kOther;
  };
  Menu->CustomAction()->trigger();
  EXPECT_FALSE(offered.isValid());
  EXPECT_TRUE(Menu->CustomAction()->isChecked());
  EXPECT_FALSE(Menu->DefaultAction()->isChecked());
  EXPECT_EQ(Input->textColor(), kOther);
  EXPECT_EQ(BarColor(), kOther);

  // Cancelling keeps everything, the check mark on Custom included.
  Menu->PickCustomColor = [&](TColorMenu&, const QColor& initial) {
    // Returning an invalid QColor is how the picker reports a cancel.
    offered = initial;
    return QColor();
  };
  Menu->CustomAction()->trigger();
  // The second request is offered the colour picked the first time.
  EXPECT_EQ(offered, kOther);
  EXPECT_TRUE(Menu->CustomAction()->isChecked());
  EXPECT_EQ(Input->textColor(), kOther);
}

TEST_F(ColorMenuTest, FollowsTheCaretWithoutRecolouring) {
  QTextCursor cursor(Input->document());
  QTextCharFormat plain;
  QTextCharFormat orange;
  orange.setForeground(kOrange);
  cursor.insertText("ab", plain);
  cursor.insertText("cd", orange);
  cursor.insertText("ef", plain);

  // Position 3 lies between 'c' and 'd'. The format read there is that of 'c', which is orange, so
  // the menu selects cell 9.
  cursor.setPosition(3);
  Input->setTextCursor(cursor);
  EXPECT_EQ(Menu->State().DefaultPaletteSelection, 9);
  EXPECT_EQ(BarColor(), kOrange);

  // Selecting across both colours by moving the caret only moves the menu.
  cursor.setPosition(1);
  // The selection 1..6 covers plain and orange text; with mixed colours the menu falls back to
  // Default.
  cursor.setPosition(6, QTextCursor::KeepAnchor);
  Input->setTextCursor(cursor);
  EXPECT_TRUE(Menu->State().DefaultChecked);
  // These probes read the document itself, proving the caret move changed only the menu and
  // recoloured no text.
  QTextCursor probe(Input->document());
  probe.setPosition(3);
  EXPECT_EQ(TextColorOf(probe.charFormat(), kWindowText), kOrange);
  probe.setPosition(6);
  EXPECT_EQ(TextColorOf(probe.charFormat(), kWindowText), kWindowText);
}

} // namespace
} // namespace tessra
