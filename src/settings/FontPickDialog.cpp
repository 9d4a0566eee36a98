/*
 * Builds a dialog for choosing a font's face, size and styles plus a separate text colour, and
 * returns the choice as TFontSettings. A non-native QFontDialog is embedded without its own
 * buttons, with a colour button showing a swatch and an OK/Cancel box below it. Two flags record
 * whether the user touched the font or the colour, so Chosen returns the initial values, codes
 * included, for whatever was left alone. ColorClick goes through the PickColor hook when one is
 * set, otherwise through QColorDialog.
 */
#include "settings/FontPickDialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include "settings/OptionsHost.h"

namespace tessra {

TFontPickDialog::TFontPickDialog(QWidget* parent, const TFontSettings& initial,
                                 const QPalette& colors)
    : QDialog(parent), Initial(initial) {
  setWindowTitle(QStringLiteral("Font"));
  Fonts = new QFontDialog(initial.ToFont(), this);
  // Embedded: the dialog's own buttons close this one.
  Fonts->setWindowFlags(Qt::Widget);
  Fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
  ColorBtn = new QToolButton(this);
  ColorBtn->setText(QStringLiteral("Color..."));
  ColorBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

  auto* colorRow = new QHBoxLayout;
  colorRow->addWidget(new QLabel(QStringLiteral("Color:"), this));
  colorRow->addWidget(ColorBtn);
  colorRow->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Fonts, 1);
  layout->addLayout(colorRow);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(ColorBtn, &QToolButton::clicked, this, [this] { ColorClick(); });
  // Any font change reported by the embedded chooser counts as a user choice from here on.
  connect(Fonts, &QFontDialog::currentFontChanged, this, [this] { FontChanged = true; });
  // A code that resolves to no valid colour shows the palette's text colour instead.
  const QColor text = ResolveColorCode(initial.Color, colors);
  SetColor(text.isValid() ? text : colors.color(QPalette::Text));
  // SetColor always marks the colour as changed; this resets it so the initial code is not swapped
  // for its resolved RGB value in Chosen.
  ColorChanged = false;
}

void TFontPickDialog::SetColor(const QColor& color) {
  TextColor = color;
  ColorChanged = true;
  // A 16 by 16 swatch filled with the colour becomes the button's icon.
  QPixmap swatch(16, 16);
  swatch.fill(color);
  ColorBtn->setIcon(QIcon(swatch));
}

void TFontPickDialog::ColorClick() {
  const QColor chosen =
      PickColor ? PickColor(this, TextColor) : QColorDialog::getColor(TextColor, this);
  // An invalid colour means the pick was cancelled, so the current colour stays.
  if (chosen.isValid()) {
    SetColor(chosen);
  }
}

TFontSettings TFontPickDialog::Chosen() const {
  // A face that is not installed shows as another one; unless the user
  // chose a font, the stored one stays as it was.
  TFontSettings font = FontChanged ? FontSettingsFrom(Fonts->currentFont(), Initial) : Initial;
  // An untouched colour keeps its code, system colours included.
  if (ColorChanged) {
    font.Color = ColorToCode(TextColor);
  }
  return font;
}

} // namespace tessra
