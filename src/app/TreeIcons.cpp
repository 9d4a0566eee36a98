/*
 * Draws the tree node pictures with QPainter on a 16-unit grid, renders each at two pixel sizes
 * into one QIcon, and keeps them in a fixed array by image position; a node remembers its position
 * in a custom data role. It also keeps tree children in collator order. SortNodeChildren does a
 * full stable sort that keeps the tree's current item. InsertSortedChild places a node by binary
 * search after the children that sort equal to it. FindSortedChild and SortedChildPosition scan
 * the run of collator-equal children for an exact text or the same item. Every sorted helper
 * assumes the children are already in the collator's order.
 */
#include "app/TreeIcons.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTreeWidget>

namespace tessra {

namespace {

// Each picture is drawn on a 16 by 16 grid and rendered at 16 and 32 pixels, so that it stays
// sharp on screens with twice the pixel density.
using TPaint = std::function<void(QPainter&)>;

// Calls the paint function once per pixel size. The scale maps the 16-unit grid onto the pixmap:
// at 32 the factor is 2.0, so the point (8, 5.5) lands on pixel (16, 11). The same pixmap goes in
// for the Normal and Selected modes, so selecting a node does not switch to a different picture.
QIcon Render(const TPaint& paint) {
  QIcon icon;
  for (const int size : {16, 32}) {
    QPixmap pixmap(size, size);
    // A new QPixmap's content is undefined, so it is cleared first; everything outside the drawn
    // shapes stays see-through.
    pixmap.fill(Qt::transparent);
    {
      // The painter lives in its own block, so painting ends at the closing brace, before the
      // pixmap is handed to the icon.
      QPainter painter(&pixmap);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.scale(size / 16.0, size / 16.0);
      paint(painter);
    }
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Selected);
  }
  return icon;
}

// The width is in grid units: one pixel wide at size 16 and two at size 32. Round joins soften the
// corners of the paths.
QPen Outline(const QColor& color) {
  QPen pen(color, 1.0);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// A folder: the top-level nodes.
void PaintRoot(QPainter& p) {
  QPainterPath path;
  // The coordinates sit on half units, so one-unit outlines run through pixel centres at size 16
  // rather than being smeared over two pixels.
  path.moveTo(1.5, 3.5);
  path.lineTo(6.0, 3.5);
  path.lineTo(7.5, 5.0);
  path.lineTo(14.5, 5.0);
  path.lineTo(14.5, 13.5);
  path.lineTo(1.5, 13.5);
  path.closeSubpath();
  p.setPen(Outline(QColor(0x5A, 0x40, 0x00)));
  p.setBrush(QColor(0xF0, 0xBE, 0x40));
  p.drawPath(path);
  p.setPen(Outline(QColor(0xFF, 0xE6, 0xA0)));
  // This line is drawn after the filled body, so it lies on top of it, one unit below the tab's
  // step at y 5.0.
  p.drawLine(QPointF(2.5, 6.5), QPointF(13.5, 6.5));
}

// A head and shoulders, in the colours of a buddy's state.
void PaintPerson(QPainter& p, const QColor& fill, const QColor& line) {
  p.setPen(Outline(line));
  p.setBrush(fill);
  QPainterPath body;
  body.moveTo(2.5, 14.5);
  // Both control points are at y 9.5, which gives the shoulders an arc whose top is at y 10.75
  // (0.25·14.5 + 0.75·9.5); closeSubpath closes the shape along the bottom edge.
  body.cubicTo(2.5, 9.5, 13.5, 9.5, 13.5, 14.5);
  body.closeSubpath();
  p.drawPath(body);
  // The head circle spans y 2.3 to 8.7, so it stays clear of the shoulders' top at 10.75.
  p.drawEllipse(QPointF(8.0, 5.5), 3.2, 3.2);
}

void PaintOnline(QPainter& p) {
  PaintPerson(p, QColor(0x3D, 0xC0, 0x4A), QColor(0x0F, 0x4A, 0x16));
}

void PaintOffline(QPainter& p) {
  PaintPerson(p, QColor(0xA8, 0xA8, 0xA8), QColor(0x38, 0x38, 0x38));
}

QPainterPath Bubble() {
  QPainterPath path;
  path.addRoundedRect(QRectF(1.5, 2.0, 13.0, 9.0), 3.0, 3.0);
  QPainterPath tail;
  tail.moveTo(4.0, 10.0);
  tail.lineTo(3.5, 14.5);
  tail.lineTo(8.0, 10.0);
  tail.closeSubpath();
  // The union gives one outline, so the pen draws no seam where the tail meets the box; the tail's
  // top at y 10 lies inside the box, which ends at y 11.
  return path.united(tail);
}

// A speech bubble: a group that is heard.
void PaintListening(QPainter& p) {
  p.setPen(Outline(QColor(0x0C, 0x34, 0x66)));
  p.setBrush(QColor(0x40, 0x90, 0xE0));
  p.drawPath(Bubble());
  // With no pen, the dots are filled only and get no outline.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  for (const double x : {5.0, 8.0, 11.0}) {
    // The dots sit at x 5, 8 and 11 on the bubble's vertical middle: 2 + 9/2 = 6.5.
    p.drawEllipse(QPointF(x, 6.5), 1.1, 1.1);
  }
}

// A grey speech bubble struck through in red: a muted group.
void PaintMuted(QPainter& p) {
  p.setPen(Outline(QColor(0x40, 0x40, 0x40)));
  p.setBrush(QColor(0xB4, 0xB4, 0xB4));
  p.drawPath(Bubble());
  // The same stroke is drawn twice, a wide dark one and then a narrower bright one on top, which
  // leaves a dark edge of 0.7 units on each side: (3.2 − 1.8) / 2.
  QPen dark(QColor(0x50, 0x00, 0x00), 3.2);
  dark.setCapStyle(Qt::RoundCap);
  p.setPen(dark);
  p.drawLine(QPointF(3.0, 13.0), QPointF(13.0, 3.0));
  QPen red(QColor(0xE0, 0x20, 0x20), 1.8);
  red.setCapStyle(Qt::RoundCap);
  p.setPen(red);
  p.drawLine(QPointF(3.0, 13.0), QPointF(13.0, 3.0));
}

} // namespace

TTreeIcons::TTreeIcons() {
  const QIcon root = Render(PaintRoot);
  // Filling every slot first leaves a valid icon at each position; the four assignments below
  // overwrite only their own slots.
  Icons.fill(root);
  Icons[kOnlineIcon] = Render(PaintOnline);
  Icons[kOfflineIcon] = Render(PaintOffline);
  Icons[kListeningIcon] = Render(PaintListening);
  Icons[kMutedIcon] = Render(PaintMuted);
}

const QIcon& TTreeIcons::Icon(int index) const {
  if (index < 0 || index >= kIconCount) {
    return Icons[kRootIcon];
  }
  // After the range check the index is 0 to 8, so the cast to size_t is exact.
  return Icons[static_cast<size_t>(index)];
}

void TTreeIcons::SetImageIndex(QTreeWidgetItem& node, int index) const {
  // The index is stored as given, even when it is out of range: index 12 is kept as 12 while the
  // root picture is shown.
  node.setData(0, kImageIndexRole, index);
  node.setIcon(0, Icon(index));
}

int TTreeIcons::ImageIndex(const QTreeWidgetItem& node) {
  // toInt on an empty QVariant gives 0, which is kRootIcon.
  return node.data(0, kImageIndexRole).toInt();
}

void SortNodeChildren(QTreeWidgetItem& parent, const QCollator& collator) {
  // With fewer than two children the order is already right, and the take-and-re-add below is
  // skipped.
  if (parent.childCount() < 2) {
    return;
  }
  QTreeWidget* tree = parent.treeWidget();
  // Taking the children out of the tree can move the tree's current item away. It is remembered
  // here and put back after the children return.
  QTreeWidgetItem* current = tree != nullptr ? tree->currentItem() : nullptr;
  const QList<QTreeWidgetItem*> taken = parent.takeChildren();
  std::vector<QTreeWidgetItem*> children(taken.begin(), taken.end());
  // A stable sort keeps children that compare equal in their old order. This matches
  // InsertSortedChild, which puts a node after its equals.
  std::stable_sort(children.begin(), children.end(),
                   [&collator](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
                     return collator.compare(a->text(0), b->text(0)) < 0;
                   });
  parent.addChildren(QList<QTreeWidgetItem*>(children.begin(), children.end()));
  if (tree != nullptr && current != nullptr && tree->currentItem() != current) {
    tree->setCurrentItem(current);
  }
}

namespace {

// The first child that does not sort before the text (upper: the first that sorts after it).
int SortedBound(const QTreeWidgetItem& parent, const QString& text, const QCollator& collator,
                bool upper) {
  // A binary search for a lower or an upper bound. With children a, b, b, c and the text b, the
  // lower bound is 1 and the upper bound is 3.
  int low = 0;
  int high = parent.childCount();
  while (low < high) {
    // Writing the midpoint this way keeps low + high from being formed.
    const int mid = low + (high - low) / 2;
    const int order = collator.compare(parent.child(mid)->text(0), text);
    // For the upper bound, children equal to the text count as "before", so the search moves past
    // all of them.
    if (order < 0 || (upper && order == 0)) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

} // namespace

void InsertSortedChild(QTreeWidgetItem& parent, QTreeWidgetItem* node, const QCollator& collator) {
  // Takes the upper bound: with children a, b, b, c a new b goes in at position 3.
  parent.insertChild(SortedBound(parent, node->text(0), collator, true), node);
}

int FindSortedChild(const QTreeWidgetItem& parent, const QString& text, const QCollator& collator) {
  // Different texts may sort equal (the collator passes over some characters), so the exact
  // match is looked for among all children that sort equal to the text.
  for (int i = SortedBound(parent, text, collator, false); i < parent.childCount(); ++i) {
    const QString childText = parent.child(i)->text(0);
    if (childText == text) {
      return i;
    }
    if (collator.compare(childText, text) != 0) {
      break;
    }
  }
  // Gives -1 when no child in the run of equal children has exactly this text; an empty parent
  // also gives -1.
  return -1;
}

int SortedChildPosition(const QTreeWidgetItem& parent, const QTreeWidgetItem& child,
                        const QCollator& collator) {
  const QString text = child.text(0);
  // Several children can share a text, so the run of equal children is checked by pointer
  // identity.
  for (int i = SortedBound(parent, text, collator, false); i < parent.childCount(); ++i) {
    if (parent.child(i) == &child) {
      return i;
    }
    if (collator.compare(parent.child(i)->text(0), text) != 0) {
      break;
    }
  }
  // When the child is not in the equal run (for example, if its text changed after it was
  // inserted), a linear indexOfChild search is used; that gives -1 when the node is not a child of
  // the parent.
  return parent.indexOfChild(const_cast<QTreeWidgetItem*>(&child));
}

QCollator TreeCollator(const QLocale& locale) {
  QCollator collator(locale);
  // With numeric mode off, digits compare one at a time: "item10" sorts before "item9", because
  // '1' < '9'.
  collator.setCaseSensitivity(Qt::CaseSensitive);
  collator.setNumericMode(false);
  collator.setIgnorePunctuation(false);
  return collator;
}

} // namespace tessra
