#pragma once

#include <vector>

#include <QPoint>
#include <QRect>
#include <QString>

#include "console/ChatConsoleTypes.h"
#include "console/LineLayoutResult.h"
#include "console/MessageNode.h"

class QWidget;

namespace tessra {

// The links of the painted lines and the one under the mouse. While a link is hovered the view
// shows the pointing hand and the console the link's hint as its tool tip.
class TLinkHover {
public:
  // `console` shows the hints, `view` the cursor.
  TLinkHover(QWidget& console, QWidget& view);

  // Forgets the links of the last paint; a paint adds those of each line it draws.
  void ClearLinks() { Links.clear(); }
  // Adds the links of `line`, laid out as `layout` with its top at `top`, that are in a view of
  // `viewHeight` pixels.
  void AddLinks(TMessageNode& line, const TLineLayoutResult& layout, int top, int viewHeight);

  // Hovers the link under `point`, or none. Returns whether the hover changed; the owner then
  // measures the line left and the line hovered again, as the link fonts may differ in size.
  bool HoverAt(QPoint point);
  // Hovers the link that starts at element `element` of `line`, or none when `line` is null.
  // Returns whether the hover changed, as HoverAt does.
  bool Hover(TMessageNode* line, int element);
  // Drops the links of `line` and its hover (the line changes or goes away).
  void Forget(const TMessageNode* line);

  TMessageNode* Line() const { return HoverLine; }
  // The ekLinkStart element of `line` that is hovered, -1 for none.
  int HoveredLinkOf(const TMessageNode& line) const {
    return &line == HoverLine ? HoverElement : -1;
  }
  TLinkInformation Information() const;
  TNodeLink Link() const;
  // Shows the hand again (the cursor may have been changed from outside while hovering).
  void RestoreCursor();

private:
  struct THotRect {
    QRect Rect; // in view coordinates
    TMessageNode* Line = nullptr;
    int Element = -1;
  };

  void Leave();

  QWidget& Console;
  QWidget& View;
  std::vector<THotRect> Links; // newest line first
  TMessageNode* HoverLine = nullptr;
  int HoverElement = -1;
  QString SavedHint;
};

} // namespace tessra
