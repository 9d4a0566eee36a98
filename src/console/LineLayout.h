#pragma once

#include <QFont>
#include <QPalette>
#include <QSize>
#include <QString>

#include "console/ChatConsoleTypes.h"
#include "console/LineLayoutResult.h"
#include "console/MessageNode.h"
#include "console/TextSizeCache.h"

class QPaintDevice;

namespace tessra {

// Everything a line's layout depends on besides the line itself.
struct TLineLayoutOptions {
  int UsableWidth = 0; // a row ends before this x
  int LeftMargin = 2;  // where the first row starts
  TIndentType Indent = itHanging;
  int IndentAmount = 10; // where wrapped rows start with itHanging
  bool ShowTimestamps = false;
  int DefaultRowHeight = 0; // the height a row after the first starts with
  TChatFont TextFont;
  TChatFont PreFont;
  TChatFont LinkFont;
  TChatFont LinkHoverFont;
  QSize ImageSize; // invalid: no picture list, pictures take no place
  // What the console fonts leave unset (size, weight) comes from this font, as it does when
  // the painter draws.
  QFont BaseFont;
  QPalette Palette;                     // resolves the system colours of FONT elements
  const QPaintDevice* Device = nullptr; // measures as drawn on it; null: the screen
};

// The parts of a line's layout that change while the line does not.
struct TLineLayoutState {
  QString Timestamp;    // the line's formatted time stamp, shown with ShowTimestamps
  int HoveredLink = -1; // the ekLinkStart element under the mouse, drawn in the hover font
};

// Lays out `line` in rows: wraps words at the usable width, sizes each row by its tallest
// element and places texts, pictures, columns and rules, with the rectangles of its links. Each
// element's measured size is kept in the line (and the sizes of short texts in `sizes`), so
// laying the line out again costs no measuring. Selection, hover state beyond the hovered link
// and painting play no part.
TLineLayoutResult LayOutLine(TMessageNode& line, const TLineLayoutOptions& options,
                             const TLineLayoutState& state, TTextSizeCache& sizes);

} // namespace tessra
