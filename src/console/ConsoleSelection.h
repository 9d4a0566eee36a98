#pragma once

#include <functional>

#include <QPoint>
#include <QRect>
#include <QString>

#include "console/LineLayoutResult.h"
#include "console/MessageNode.h"

namespace tessra {

// A drag selection over the console: where it started and where the mouse is. The elements it
// covers are marked selected in their lines as the lines are painted, and the marks are what is
// copied.
class TConsoleSelection {
public:
  // A left press: a drag may start here.
  void Press(QPoint point);
  // The mouse moved with the button held; returns whether the view must be painted again.
  // A drag starts once the mouse is 5 pixels away from the press.
  bool Move(QPoint point);
  // Ends the press, with or without a drag.
  void Release();
  bool Pressed() const { return Selecting; }
  bool Dragged() const { return DragStarted; }
  // A drag is under way: elements are being selected.
  bool Active() const { return Selecting && DragStarted; }

  // Whether an element's rectangle, in view coordinates, lies in the drag.
  bool Covers(const QRect& rect) const;
  // Marks the elements of `line`, laid out as `layout` with its top at `top`, that the drag
  // covers, and unmarks the others.
  void Mark(TMessageNode& line, const TLineLayoutResult& layout, int top) const;

  // Unmarks every element of the lines from `newest` on.
  static void ClearMarks(TMessageNode* newest);
  // The marked text of the lines from `oldest` on, source rows joined by CR LF; `timestamp`
  // gives a line's shown time stamp.
  static QString MarkedText(const TMessageNode* oldest,
                            const std::function<QString(const TMessageNode&)>& timestamp);

private:
  bool Selecting = false;
  bool DragStarted = false;
  QPoint Anchor;
  QPoint Current;
};

} // namespace tessra
