/*
 * Checks that TFontPickDialog reports the face, size, styles and colour chosen through its widgets
 * while carrying the initial character set through unchanged, with the colour chooser replaced
 * through PickColor.
 */
#include <QFontDialog>
#include <QToolButton>
#include <gtest/gtest.h>

#include "settings/QtPrinters.h"

#include "settings/FontPickDialog.h"

namespace tessra {
namespace {

TEST(FontPickDialogTest, ChoosesFaceSizeStylesAndTextColourKeepingTheCharacterSet) {
  TFontSettings initial;
  // The dialog has no control for the character set, so this value has to come back untouched in
  // Chosen.
  initial.CharSet = 0xA1;
  initial.Name = QStringLiteral("Tahoma"); // not installed here
  initial.Size = 11;
  const QPalette colors;
  TFontPickDialog dialog(nullptr, initial, colors);
  EXPECT_EQ(dialog.Color(), colors.color(QPalette::WindowText))
      << "the default colour is the system window text";
  // Until a colour is picked, Chosen keeps the symbolic code rather than the palette colour it
  // stands for.
  EXPECT_EQ(dialog.Chosen().Color, kColorWindowText) << "an untouched colour keeps its code";
  EXPECT_EQ(dialog.Chosen().Name, QStringLiteral("Tahoma"));
  EXPECT_EQ(dialog.Chosen().Size, 11);

  QFont other(QStringLiteral("DejaVu Serif"));
  other.setPointSize(14);
  other.setItalic(true);
  dialog.FontChooser()->setCurrentFont(other);
  std::vector<QColor> starts;
  dialog.PickColor = [&](QWidget*, const QColor& start) {
    starts.push_back(start);
    // The first call picks white; the second returns an invalid QColor, which the dialog takes as
    // a cancel, so white stays.
    return starts.size() == 1 ? QColor(0xFF, 0xFF, 0xFF) : QColor();
  };
  dialog.ColorButton()->click();
  dialog.ColorButton()->click(); // cancelled
  const TFontSettings chosen = dialog.Chosen();
  EXPECT_EQ(chosen.Name, QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(chosen.Size, 14);
  EXPECT_TRUE(chosen.Italic);
  EXPECT_FALSE(chosen.Bold);
  EXPECT_EQ(chosen.Color, RgbColorCode(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(chosen.CharSet, 0xA1);
  ASSERT_EQ(starts.size(), 2u);
  // The second picker starts from the colour chosen the first time.
  EXPECT_EQ(starts[1], QColor(0xFF, 0xFF, 0xFF));
}

} // namespace
} // namespace tessra
