/*
 * Shows a fixed grid of emoticon pictures and turns a click into the picture's code typed at the
 * input line. Pictures come from a supplied image list or, when none is given, from a list the
 * picker creates and owns. CellAt maps mouse positions to picture numbers for hover, tooltips and
 * clicks. Choose inserts the code, calls OnEmoticonChosen and closes an enclosing menu.
 */
#include "pickers/EmoticonPicker.h"

#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextEdit>
#include <QToolTip>

#include "console/ChatConsoleImageList.h"
#include "text/Emoticons.h"

namespace tessra {

TEmoticonPicker::TEmoticonPicker(const TChatConsoleImageList* images, QWidget* parent)
    : QWidget(parent) {
  if (images == nullptr) {
    // The picker keeps its own list in OwnImages, so Images stays valid for the picker's whole
    // life.
    OwnImages = TChatConsoleImageList::CreateEmoticonList();
    images = OwnImages.get();
  }
  Images = images;
  setMouseTracking(true);
  setFixedSize(sizeHint());
}

TEmoticonPicker::~TEmoticonPicker() = default;

void TEmoticonPicker::SetInput(QTextEdit* input) {
  Input = input;
}

int TEmoticonPicker::CellAt(QPoint point) const {
  if (point.x() < 0 || point.y() < 0) {
    return -1;
  }
  const int column = point.x() / kCellSize;
  const int row = point.y() / kCellSize;
  if (column >= kColumns || row >= kRows) {
    return -1;
  }
  // Every cell inside the grid maps to a picture number from 0 to 11. For example, point (40, 20)
  // is column 2, row 1, which is picture 6.
  return row * kColumns + column;
}

QRect TEmoticonPicker::CellRect(int picture) const {
  return QRect((picture % kColumns) * kCellSize, (picture / kColumns) * kCellSize, kCellSize,
               kCellSize);
}

void TEmoticonPicker::Choose(int picture) {
  const QString code = FirstEmoticonCode(picture);
  // An empty code ends the choice before anything is inserted, reported or closed.
  if (code.isEmpty()) {
    return;
  }
  if (Input) {
    Input->textCursor().insertText(code);
  }
  if (OnEmoticonChosen) {
    OnEmoticonChosen(*this, picture, code);
  }
  // Only a direct QMenu parent is closed; with any other parent the picker stays shown.
  if (auto* menu = qobject_cast<QMenu*>(parentWidget())) {
    menu->close();
  }
}

QSize TEmoticonPicker::sizeHint() const {
  return QSize(kColumns * kCellSize, kRows * kCellSize);
}

bool TEmoticonPicker::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const int picture = CellAt(help->pos());
    if (picture >= 0) {
      QToolTip::showText(help->globalPos(), FirstEmoticonCode(picture), this, CellRect(picture));
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

void TEmoticonPicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (int picture = 0; picture < kColumns * kRows; ++picture) {
    const QRect cell = CellRect(picture);
    if (picture == HotCell) {
      painter.fillRect(cell, palette().color(QPalette::Highlight));
    }
    if (Images != nullptr) {
      const QSize size = Images->Size();
      Images->Draw(painter,
                   cell.topLeft() +
                       QPoint((kCellSize - size.width()) / 2, (kCellSize - size.height()) / 2),
                   picture);
    }
  }
}

void TEmoticonPicker::mouseMoveEvent(QMouseEvent* event) {
  const int hot = CellAt(event->position().toPoint());
  if (hot != HotCell) {
    HotCell = hot;
    update();
  }
}

void TEmoticonPicker::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    Choose(CellAt(event->position().toPoint()));
  }
}

void TEmoticonPicker::leaveEvent(QEvent*) {
  if (HotCell != -1) {
    HotCell = -1;
    update();
  }
}

} // namespace tessra
