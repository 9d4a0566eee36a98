#pragma once

#include <cstdint>
#include <vector>

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

namespace tessra {

// What one element of a line became on a row.
enum class TLayoutBoxKind : std::uint8_t { Text, Space, Image, Column, Rule };

// An element placed on a row, in line coordinates (0 is the top of the line). Rect spans the
// element's width and its row's height, except for a rule, whose Rect is the one-pixel line.
struct TLayoutBox {
  TLayoutBoxKind Kind = TLayoutBoxKind::Text;
  int Element = -1; // index in the line's elements
  int Row = 0;
  QRect Rect;
  int Height = 0; // the element's own height (a picture's, a text's font height)
  QString Text;   // Text and Space: what is drawn (shares the line's storage)
  QColor Color;   // Text, Space, Rule: the ink
  QColor Brush;   // Text, Space, Column, Image: the background set by FONT; invalid = none
  bool Blink = false;
  bool Filled = true; // Column: false when the column wrapped and so fills nothing
  int Picture = -1;   // Image: the picture number
};

// Neighbouring words of one font and colour on one row, drawn with one call.
struct TLayoutRun {
  QString Text;
  int Row = 0;
  int X = 0;
  int Right = 0;
  int Baseline = 0; // line coordinates
  int Ascent = 0;
  int Font = 0; // index into TLineLayoutResult::Fonts
  QColor Color;
  int FirstBox = 0; // the run's boxes are Boxes[FirstBox, EndBox)
  int EndBox = 0;
};

// A link's clickable area, right and bottom exclusive, in line coordinates.
struct TLinkRect {
  QRect Rect;
  int Element = -1; // index of the link's ekLinkStart element
};

// One line laid out at one width: its rows, what sits on them and where its links are.
struct TLineLayoutResult {
  std::vector<int> RowHeights;
  std::vector<int> RowTops;
  int Height = 0;
  // The row of each element, -1 for elements that take no place (style changes and the like).
  std::vector<int> ElementRows;
  std::vector<TLayoutBox> Boxes; // in element order
  std::vector<TLayoutRun> Runs;  // in element order
  std::vector<TLinkRect> Links;  // in element order
  // The fonts the runs are drawn in, resolved against the widget's font.
  std::vector<QFont> Fonts;
};

} // namespace tessra
