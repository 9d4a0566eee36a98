/*
 * Turns a mouse drag over the console into selection marks on line elements and into copied text.
 * Press, Move and Release set the Selecting and DragStarted flags and the Anchor and Current
 * points. Mark uses Covers to set marks on a line's elements each time the line is laid out at a
 * known top. MarkedText later reads those marks from the oldest line to the newest.
 */
#include "console/ConsoleSelection.h"

#include <cstdlib>
#include <utility>

#include <QStringList>

namespace tessra {

void TConsoleSelection::Press(QPoint point) {
  Selecting = true;
  DragStarted = false;
  Anchor = point;
  Current = point;
}

bool TConsoleSelection::Move(QPoint point) {
  // Each axis is checked on its own, so a move from (100,40) to (104,46) starts the drag; until
  // then Current stays at the press point and a plain click selects nothing.
  if (!DragStarted &&
      (std::abs(point.x() - Anchor.x()) >= 5 || std::abs(point.y() - Anchor.y()) >= 5)) {
    DragStarted = true;
  }
  if (DragStarted) {
    Current = point;
  }
  return DragStarted;
}

void TConsoleSelection::Release() {
  Selecting = false;
  DragStarted = false;
}

bool TConsoleSelection::Covers(const QRect& rect) const {
  const int left = rect.left();
  const int top = rect.top();
  // Right and bottom are exclusive, one past the last pixel.
  const int right = rect.left() + rect.width();
  const int bottom = rect.top() + rect.height();
  QPoint p1 = Anchor;
  QPoint p2 = Current;
  const auto inRow = [&](int py) { return py >= top && py < bottom; };
  // When both ends lie in the rect's row, only x is ordered, so a backward drag along one row
  // still works; otherwise p1 becomes the upper end.
  if (inRow(p1.y()) && inRow(p2.y())) {
    if (p1.x() > p2.x()) {
      std::swap(p1.rx(), p2.rx());
    }
  } else if (p2.y() < p1.y()) {
    std::swap(p1, p2);
  }
  const int x1 = p1.x();
  const int y1 = p1.y();
  const int x2 = p2.x();
  const int y2 = p2.y();
  if (y1 > bottom || y2 < top) {
    return false;
  }
  // Example: anchor (50,10), current (20,10), rect (30,0,10,20) gives x1=20, x2=50; 20<40 and
  // 50>=30, so it is covered.
  return (y1 < top && y2 >= bottom) || (y1 < bottom && bottom <= y2 && x1 < right) ||
         (y1 < top && top <= y2 && y2 < bottom && x2 >= left) ||
         (top <= y1 && y2 < bottom && x1 < right && x2 >= left);
}

void TConsoleSelection::Mark(TMessageNode& line, const TLineLayoutResult& layout, int top) const {
  // Marks from an earlier drag are cleared even when no drag is active.
  std::vector<TNodeElement>& elements = line.Elements();
  for (TNodeElement& element : elements) {
    element.SetSelected(false);
  }
  if (!Active()) {
    return;
  }
  for (const TLayoutBox& box : layout.Boxes) {
    TNodeElement& element = elements[std::size_t(box.Element)];
    if (box.Kind != TLayoutBoxKind::Rule && !element.NoSelect()) {
      element.SetSelected(Covers(box.Rect.translated(0, top)));
    }
  }
}

void TConsoleSelection::ClearMarks(TMessageNode* newest) {
  for (TMessageNode* line = newest; line != nullptr; line = line->Older) {
    for (TNodeElement& element : line->Elements()) {
      element.SetSelected(false);
    }
  }
}

namespace {

// What a selected element adds to its row of copied text.
QString MarkedPiece(const TMessageNode& line, const TNodeElement& element,
                    const std::function<QString(const TMessageNode&)>& timestamp) {
  switch (element.Kind) {
  case ekText:
    return line.ElementText(element);
  case ekSpace:
    return QStringLiteral(" ");
  case ekColumn:
    return QStringLiteral("\t");
  case ekTimestamp:
    return timestamp(line);
  default:
    return QString();
  }
}

// Appends the rows of `line` that hold a marked element; an unmarked break ends a row.
void AppendMarkedRows(const TMessageNode& line, QStringList& rows,
                      const std::function<QString(const TMessageNode&)>& timestamp) {
  QString row;
  bool content = false;
  for (const TNodeElement& element : line.Elements()) {
    // A marked break adds an empty piece and does not end the row, so its row joins the next one.
    if (element.Kind == ekBreak && !element.Selected()) {
      if (content) {
        rows.append(row);
      }
      row.clear();
      content = false;
    } else if (element.Selected()) {
      content = true;
      row += MarkedPiece(line, element, timestamp);
    }
  }
  if (content) {
    rows.append(row);
  }
}

} // namespace

QString
TConsoleSelection::MarkedText(const TMessageNode* oldest,
                              const std::function<QString(const TMessageNode&)>& timestamp) {
  QStringList rows;
  for (const TMessageNode* line = oldest; line != nullptr; line = line->Newer) {
    AppendMarkedRows(*line, rows, timestamp);
  }
  // Trailing CR and LF characters are cut one at a time, so the copied text never ends in a line
  // break.
  QString text = rows.join(QLatin1String("\r\n"));
  while (!text.isEmpty() &&
         (text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n')))) {
    text.chop(1);
  }
  return text;
}

} // namespace tessra
