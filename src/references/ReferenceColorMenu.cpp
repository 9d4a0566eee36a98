/*
 * A "Font Color" menu for a rich text editor: a checkable Default item, then a palette widget of
 * the first kColumns × kRows game colours. Choosing a colour sets it on the editor; Default
 * removes the own colour from the selection or from the typing format. After every choice, and on
 * each cursor move in the attached editor, FollowEditor reads the current character format. It
 * then checks Default or marks the matching palette cell, and redraws the menu's icon with the
 * colour bar beneath it.
 */
#include "references/ReferenceColorMenu.h"

#include <algorithm>
#include <vector>

#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QWidgetAction>

#include "pickers/ColorMenu.h"
#include "pickers/ColorPalette.h"
#include "text/ColorValue.h"

namespace tessra {

namespace {

// The palette shows exactly this many colours; both lists below take the first kPaletteCount game
// colours.
constexpr int kPaletteCount = TReferenceColorMenu::kColumns * TReferenceColorMenu::kRows;

std::vector<QColor> PaletteColors() {
  std::vector<QColor> colors;
  // Same entries and order as PaletteNames, so palette index i has both the colour and the name of
  // entry i.
  for (const TVeyraColorName& entry : VeyraColorNames().first(kPaletteCount)) {
    colors.push_back(QColor::fromRgb(entry.Rgb));
  }
  return colors;
}

std::vector<QString> PaletteNames() {
  std::vector<QString> names;
  for (const TVeyraColorName& entry : VeyraColorNames().first(kPaletteCount)) {
    names.push_back(QString::fromLatin1(entry.Name));
  }
  return names;
}

// Takes the own colour off every character of the selection; the other properties of each
// stretch (bold, size, ...) stay as they are.
void ClearForeground(QTextCursor selection) {
  // Taken before any change; the copied cursor's positions would move as fragments are split.
  const int start = selection.selectionStart();
  const int end = selection.selectionEnd();
  QTextDocument& document = *selection.document();
  struct TStretch {
    int From;
    int To;
    QTextCharFormat Format;
  };
  // Collected first: changing a format splits and merges the fragments being walked.
  std::vector<TStretch> stretches;
  // Walks from the block holding start while blocks begin before end. Each fragment is clipped to
  // [start, end), so with a selection of 3..10 and a coloured fragment 0..5 only 3..5 is recorded.
  for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() < end;
       block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const int from = std::max(start, fragment.position());
      const int to = std::min(end, fragment.position() + fragment.length());
      // Fragments without an own colour are skipped; they already show the default.
      if (from < to && fragment.charFormat().hasProperty(QTextFormat::ForegroundBrush)) {
        QTextCharFormat format = fragment.charFormat();
        format.clearForeground();
        stretches.push_back({from, to, format});
      }
    }
  }
  // One edit block, so the whole clear is a single undo step.
  selection.beginEditBlock();
  for (const TStretch& stretch : stretches) {
    QTextCursor part(&document);
    part.setPosition(stretch.From);
    part.setPosition(stretch.To, QTextCursor::KeepAnchor);
    part.setCharFormat(stretch.Format);
  }
  selection.endEditBlock();
}

// The picture above the colour bar: the theme's text colour icon, else a letter A.
QIcon BaseIcon(const QColor& pen) {
  QIcon themed = QIcon::fromTheme(QStringLiteral("format-text-color"));
  if (!themed.isNull()) {
    return themed;
  }
  constexpr int kSize = TColorMenu::kPictureSize;
  // The letter fills only the part above the bar, which ColorBarPicture draws at the bottom of the
  // full picture.
  constexpr int kHeight = TColorMenu::kPictureSize - TColorMenu::kBarHeight;
  QPixmap letter(kSize, kHeight);
  letter.fill(Qt::transparent);
  QPainter painter(&letter);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(kHeight);
  painter.setFont(font);
  painter.setPen(pen);
  painter.drawText(letter.rect(), Qt::AlignCenter, QStringLiteral("A"));
  painter.end();
  return QIcon(letter);
}

} // namespace

TReferenceColorMenu::TReferenceColorMenu(QWidget* parent)
    : QMenu(QStringLiteral("Font Color"), parent) {
  setObjectName(QStringLiteral("FontColorMenu"));
  DefaultItem = addAction(QStringLiteral("Default"));
  DefaultItem->setCheckable(true);
  connect(DefaultItem, &QAction::triggered, this, [this] { ChooseDefault(); });
  // Both lists come from the same source in the same order, so cell i's name describes cell i's
  // colour.
  PaletteWidget = new TColorPalette(kColumns, kRows, PaletteColors(), PaletteNames());
  // A palette click applies the colour and closes the whole menu right away.
  PaletteWidget->OnCellClicked = [this](TColorPalette& palette, int index) {
    ChooseColor(palette.ColorAt(index));
    close();
  };
  auto* paletteAction = new QWidgetAction(this);
  paletteAction->setDefaultWidget(PaletteWidget);
  addAction(paletteAction);
  // Built once, from the menu's own button text colour; later state changes only recolour the bar
  // below it.
  Icon = BaseIcon(palette().color(QPalette::ButtonText));
  menuAction()->setText(QStringLiteral("Font Color"));
  menuAction()->setToolTip(QStringLiteral("Font Color"));
  // Until an editor is set, the bar shows the menu's text colour, which is the same as the Default
  // state.
  ShowState(palette().color(QPalette::Text));
}

void TReferenceColorMenu::SetEditor(QTextEdit* editor) {
  // Drops every connection from the old editor to this menu, so that editor's cursor moves no
  // longer update it.
  if (Editor) {
    disconnect(Editor, nullptr, this, nullptr);
  }
  Editor = editor;
  if (Editor) {
    connect(Editor, &QTextEdit::cursorPositionChanged, this, &TReferenceColorMenu::FollowEditor);
    FollowEditor();
  }
}

void TReferenceColorMenu::ChooseDefault() {
  if (Editor) {
    const QTextCursor cursor = Editor->textCursor();
    // With a selection only the selected characters lose their colour. Without one, only the
    // typing format changes, so text typed next has no own colour and existing text is untouched.
    if (cursor.hasSelection()) {
      ClearForeground(cursor);
    } else {
      QTextCharFormat typing = Editor->currentCharFormat();
      typing.clearForeground();
      Editor->setCurrentCharFormat(typing);
    }
  }
  FollowEditor();
}

void TReferenceColorMenu::ChooseColor(const QColor& color) {
  if (Editor) {
    Editor->setTextColor(color);
  }
  FollowEditor();
}

int TReferenceColorMenu::Selection() const {
  return PaletteWidget->Selection();
}

void TReferenceColorMenu::FollowEditor() {
  const QColor defaultColor =
      Editor ? Editor->palette().color(QPalette::Text) : palette().color(QPalette::Text);
  const QTextCharFormat format = Editor ? Editor->currentCharFormat() : QTextCharFormat();
  // An explicit NoBrush counts as default as well, the same as no foreground property at all.
  IsDefault = !format.hasProperty(QTextFormat::ForegroundBrush) ||
              format.foreground().style() == Qt::NoBrush;
  int selection = -1;
  QColor active = defaultColor;
  if (!IsDefault) {
    // Compared as rgb(), which is always opaque, so a colour differing from a cell only in alpha
    // still matches; the first matching cell wins.
    const QRgb rgb = format.foreground().color().rgb();
    for (int i = 0; i < PaletteWidget->Count(); ++i) {
      if (PaletteWidget->ColorAt(i).rgb() == rgb) {
        selection = i;
        active = PaletteWidget->ColorAt(i);
        break;
      }
    }
  }
  // A colour outside the palette leaves no cell marked and Default unchecked, and the bar then
  // shows the editor's text colour.
  PaletteWidget->SetSelection(selection);
  DefaultItem->setChecked(IsDefault);
  ShowState(active);
}

void TReferenceColorMenu::ShowState(const QColor& active) {
  // Only the icon changes; the menu's text and tooltip stay "Font Color".
  menuAction()->setIcon(QIcon(TColorMenu::ColorBarPicture(Icon, active)));
}

} // namespace tessra
