/*
 * Builds the font colour menu: a Default item, a palette of default colours, a palette of system
 * colours and a Custom item that opens a colour dialog. Every pick goes through SetInputColor,
 * which updates MenuState, colours the attached text edit, redraws through ShowState and calls
 * OnInputColor. When the caret moves in the attached edit, FollowInput only copies the colour
 * under the caret into MenuState and redraws, without applying or reporting it. ShowState is where
 * check marks, palette selections and the colour bar on the menu icon are set from MenuState.
 */
#include "pickers/ColorMenu.h"

#include <QApplication>
#include <QColorDialog>
#include <QPainter>
#include <QTextEdit>
#include <QWidgetAction>

#include "pickers/ColorPalette.h"
#include "text/ColorPalettes.h"
#include "text/RichTextTransforms.h"

namespace tessra {

namespace {

std::vector<QColor> DefaultPaletteColors() {
  std::vector<QColor> colors;
  for (const TNamedColor& entry : DefaultColorPalette()) {
    colors.push_back(QColor::fromRgb(entry.Rgb));
  }
  return colors;
}

std::vector<QString> DefaultPaletteNames() {
  std::vector<QString> names;
  for (const TNamedColor& entry : DefaultColorPalette()) {
    names.push_back(QString::fromLatin1(entry.Name));
  }
  return names;
}

std::vector<QString> SystemPaletteNames() {
  std::vector<QString> names;
  for (const TSystemColorCell& cell : SystemColorPalette()) {
    names.push_back(QString::fromLatin1(cell.Name));
  }
  return names;
}

QWidgetAction* PaletteAction(TColorPalette* palette, QObject* parent) {
  auto* action = new QWidgetAction(parent);
  action->setDefaultWidget(palette);
  return action;
}

} // namespace

// The default colour starts as this menu's own text colour, and the system cells are resolved from
// the application palette.
TColorMenu::TColorMenu(QWidget* parent)
    : QMenu(QStringLiteral("Font Color"), parent),
      MenuState(palette().color(QPalette::Text),
                ResolveSystemColorPalette(QApplication::palette())),
      Icon(BaseIcon()) {
  // PickCustomColor can be replaced; this one opens the dialog at the last custom colour, or at
  // the default colour when none is valid yet.
  PickCustomColor = [](TColorMenu& menu, const QColor& initial) {
    return QColorDialog::getColor(initial.isValid() ? initial : menu.DefaultColor(), &menu,
                                  QStringLiteral("Custom"));
  };

  DefaultItem = addAction(QStringLiteral("Default"));
  DefaultItem->setCheckable(true);
  connect(DefaultItem, &QAction::triggered, this,
          [this] { SetInputColor(MenuState.DefaultColor); });

  DefaultPaletteWidget = new TColorPalette(kDefaultPaletteColumns, kDefaultPaletteRows,
                                           DefaultPaletteColors(), DefaultPaletteNames());
  DefaultPaletteWidget->OnCellClicked = [this](TColorPalette& palette, int index) {
    SetInputColor(palette.ColorAt(index));
    // The menu is closed by hand after a cell pick.
    close();
  };
  addAction(PaletteAction(DefaultPaletteWidget, this));
  addSeparator();

  SystemPaletteWidget = new TColorPalette(kSystemPaletteColumns, kSystemPaletteRows,
                                          MenuState.SystemColors, SystemPaletteNames());
  SystemPaletteWidget->OnCellClicked = [this](TColorPalette& palette, int index) {
    SetInputColor(palette.ColorAt(index));
    close();
  };
  addAction(PaletteAction(SystemPaletteWidget, this));
  addSeparator();

  CustomItem = addAction(QStringLiteral("Custom"));
  CustomItem->setCheckable(true);
  connect(CustomItem, &QAction::triggered, this, [this] { ChooseCustom(); });

  menuAction()->setText(QStringLiteral("Font Color"));
  ShowState();
}

void TColorMenu::SetInput(QTextEdit* input) {
  if (Input) {
    // Every connection from the old edit to this menu is dropped, so its caret moves no longer
    // drive the menu.
    disconnect(Input, nullptr, this, nullptr);
  }
  Input = input;
  if (Input) {
    connect(Input, &QTextEdit::cursorPositionChanged, this, &TColorMenu::FollowInput);
  }
}

void TColorMenu::SetInputColor(const QColor& color) {
  MenuState.SetInputColor(color);
  if (Input) {
    Input->setTextColor(color);
  }
  ShowState();
  if (OnInputColor) {
    OnInputColor(*this, color);
  }
}

void TColorMenu::FollowInput() {
  if (!Input) {
    return;
  }
  MenuState.SetInputColor(ColorAtCaret());
  ShowState();
}

QColor TColorMenu::ColorAtCaret() const {
  if (!Input) {
    return MenuState.DefaultColor;
  }
  // The default colour is passed to TextColorOf as the fallback.
  return TextColorOf(Input->textCursor().charFormat(), MenuState.DefaultColor);
}

void TColorMenu::SetDefaultColor(const QColor& color) {
  MenuState.DefaultColor = color;
  // The system cells are resolved again from the current application palette, so this call also
  // refreshes them.
  MenuState.SystemColors = ResolveSystemColorPalette(QApplication::palette());
  SystemPaletteWidget->SetColors(MenuState.SystemColors);
  ShowState();
}

void TColorMenu::ChooseCustom() {
  // Without a picker the colour is invalid and handled the same as a cancelled dialog.
  const QColor chosen = PickCustomColor ? PickCustomColor(*this, MenuState.CustomColor) : QColor();
  if (!chosen.isValid()) {
    // Cancelled: the check marks stay as they were.
    ShowState();
    return;
  }
  // The custom colour is stored before it is applied, so MenuState can treat it as the active
  // custom choice.
  MenuState.SetCustomColor(chosen);
  SetInputColor(chosen);
}

void TColorMenu::ShowState() {
  DefaultItem->setChecked(MenuState.DefaultChecked);
  CustomItem->setChecked(MenuState.CustomChecked);
  DefaultPaletteWidget->SetSelection(MenuState.DefaultPaletteSelection);
  SystemPaletteWidget->SetSelection(MenuState.SystemPaletteSelection);
  menuAction()->setIcon(QIcon(ColorBarPicture(Icon, MenuState.ActiveColor())));
}

QPixmap TColorMenu::ColorBarPicture(const QIcon& icon, const QColor& bar) {
  QPixmap picture(kPictureSize, kPictureSize);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  // The icon fills the top of a square picture and the bar the rest; with a size of 16 and a bar
  // of 4, the icon takes rows 0 to 11 and the bar rows 12 to 15.
  const int iconHeight = kPictureSize - kBarHeight;
  icon.paint(&painter, QRect(0, 0, kPictureSize, iconHeight));
  painter.fillRect(QRect(0, iconHeight, kPictureSize, kBarHeight), bar);
  return picture;
}

QIcon TColorMenu::BaseIcon() {
  QIcon themed = QIcon::fromTheme(QStringLiteral("format-text-color"));
  if (!themed.isNull()) {
    return themed;
  }
  // Built-in fallback: a letter A.
  QPixmap letter(kPictureSize, kPictureSize - kBarHeight);
  letter.fill(Qt::transparent);
  QPainter painter(&letter);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(kPictureSize - kBarHeight);
  painter.setFont(font);
  painter.setPen(QApplication::palette().color(QPalette::ButtonText));
  painter.drawText(letter.rect(), Qt::AlignCenter, QStringLiteral("A"));
  // Painting on the pixmap is ended before the icon is made from it.
  painter.end();
  return QIcon(letter);
}

} // namespace tessra
