#pragma once

#include <utility>

#include <QColor>
#include <QFont>
#include <QHash>
#include <QStaticText>

#include "console/LineLayoutResult.h"
#include "console/MessageNode.h"

class QPainter;
class QPaintDevice;

namespace tessra {

class TChatConsoleImageList;

// How a paint draws the lines, besides their layouts.
struct TLinePaintStyle {
  int ViewWidth = 0;
  int ViewHeight = 0;
  QColor Background;
  QColor Highlight;    // behind selected elements
  QColor Found;        // behind the elements of the find bar's matches
  QColor CurrentFound; // behind the elements of the match the find bar stands on
  // The current match: its line and its elements [CurrentFirst, CurrentEnd).
  const TMessageNode* CurrentLine = nullptr;
  int CurrentFirst = 0;
  int CurrentEnd = 0;
  bool BlinkHiding = false; // the blink phase in which blinking elements are hidden
  const TChatConsoleImageList* Images = nullptr;
  const QPaintDevice* Device = nullptr;
};

// Draws laid-out lines: backgrounds, rules, pictures and text runs, selected elements in the
// background colour on the highlight. Keeps the runs of the lines it drew prepared for drawing
// again while those lines stay in view.
class TLinePainter {
public:
  // Brackets one paint of the whole view; runs not drawn in it are dropped at its end.
  void BeginPaint();
  void EndPaint();
  // Draws `line`, laid out as `layout`, with its top at `top`.
  void Paint(QPainter& painter, const TMessageNode& line, const TLineLayoutResult& layout, int top,
             const TLinePaintStyle& style);
  // Draws the marker line across the view where a line's top is at `top`.
  void PaintMarker(QPainter& painter, int top, const TLinePaintStyle& style) const;
  // Drops the prepared runs of `line` (it changes or goes away).
  void Forget(const TMessageNode* line);

private:
  using TRunKey = std::pair<const TMessageNode*, int>; // the line, the run's first element
  // A run of words prepared for drawing.
  struct TPreparedRun {
    QString Text;
    QFont Font;
    int Width = 0;
    QFont DrawFont; // Font, spaced so that the run is exactly Width wide
    QStaticText Static;
    unsigned Generation = 0; // the last paint that drew it
  };

  // The fill behind a text, space or column box: the selection, a match, or the FONT background.
  static QColor BoxFill(const TMessageNode& line, const TLayoutBox& box,
                        const TLinePaintStyle& style);
  void PaintFills(QPainter& painter, const TMessageNode& line, const TLineLayoutResult& layout,
                  int top, const TLinePaintStyle& style);
  void PaintPictures(QPainter& painter, const TLineLayoutResult& layout, int top,
                     const TLinePaintStyle& style);
  void PaintRun(QPainter& painter, const TMessageNode& line, const TLineLayoutResult& layout,
                const TLayoutRun& run, int top, const TLinePaintStyle& style);
  void DrawText(QPainter& painter, const TMessageNode& line, const TLineLayoutResult& layout,
                const TLayoutRun& run, std::pair<int, int> boxes, int top, QColor color,
                const TLinePaintStyle& style);

  // The prepared run at `key`, made again when its text, font or width changed.
  const TPreparedRun& Prepare(QPainter& painter, TRunKey key, const QString& text,
                              const QFont& font, int width, const TLinePaintStyle& style);

  QHash<TRunKey, TPreparedRun> Runs;
  unsigned Generation = 0;
};

} // namespace tessra
