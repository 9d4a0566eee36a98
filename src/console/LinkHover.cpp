/*
 * Tracks the clickable link rectangles gathered during a paint and which one the mouse is over. A
 * paint calls ClearLinks, then AddLinks for each line it draws; a mouse move calls HoverAt, which
 * finds the rect under the point and passes its line and element to Hover. Hover changes the
 * cursor and tool tip, saving the console's own tip so Leave can put it back. Rects and the hover
 * hold raw line pointers, so Forget must run before a line is destroyed.
 */
#include "console/LinkHover.h"

#include <algorithm>

#include <QWidget>

namespace tessra {

TLinkHover::TLinkHover(QWidget& console, QWidget& view) : Console(console), View(view) {}

void TLinkHover::AddLinks(TMessageNode& line, const TLineLayoutResult& layout, int top,
                          int viewHeight) {
  for (const TLinkRect& link : layout.Links) {
    const QRect rect = link.Rect.translated(0, top);
    // QRect::bottom is top + height - 1, so a 16-pixel link at layout y 0 drawn at top -16 has
    // bottom -1 and is dropped, while at top -15 it is kept.
    if (rect.top() < viewHeight && rect.bottom() >= 0) {
      Links.push_back(THotRect{rect, &line, link.Element});
    }
  }
}

bool TLinkHover::HoverAt(QPoint point) {
  // Searched from the last added back, so where rects overlap the later one wins.
  for (auto hot = Links.rbegin(); hot != Links.rend(); ++hot) {
    if (hot->Rect.contains(point)) {
      return Hover(hot->Line, hot->Element);
    }
  }
  // Over empty space this un-hovers only when something was hovered, so further moves off links
  // report no change.
  return HoverLine != nullptr && Hover(nullptr, -1);
}

bool TLinkHover::Hover(TMessageNode* line, int element) {
  if (line == HoverLine && element == HoverElement) {
    return false;
  }
  // Leaving first puts back the previous hint, so SavedHint below captures the console's own tip
  // and not the last link's.
  if (HoverLine != nullptr) {
    Leave();
  }
  HoverLine = line;
  HoverElement = line != nullptr ? element : -1;
  if (HoverLine != nullptr) {
    View.setCursor(Qt::PointingHandCursor);
    SavedHint = Console.toolTip();
    const QString hint = Information().Hint;
    if (!hint.isEmpty()) {
      Console.setToolTip(hint);
    }
  }
  return true;
}

void TLinkHover::Leave() {
  View.setCursor(Qt::ArrowCursor);
  Console.setToolTip(SavedHint);
}

void TLinkHover::Forget(const TMessageNode* line) {
  std::erase_if(Links, [line](const THotRect& hot) { return hot.Line == line; });
  // The null check keeps Forget(nullptr) from calling Leave when nothing is hovered.
  if (HoverLine == line && line != nullptr) {
    // The line goes away, so it is not measured again; only the cursor and hint come back.
    HoverLine = nullptr;
    HoverElement = -1;
    Leave();
  }
}

TNodeLink TLinkHover::Link() const {
  if (HoverLine == nullptr || HoverElement < 0 ||
      std::size_t(HoverElement) >= HoverLine->Elements().size()) {
    return TNodeLink();
  }
  return HoverLine->Link(HoverLine->Elements()[std::size_t(HoverElement)]);
}

TLinkInformation TLinkHover::Information() const {
  TLinkInformation info;
  if (HoverLine == nullptr || HoverElement < 0 ||
      std::size_t(HoverElement) >= HoverLine->Elements().size()) {
    return info;
  }
  const TNodeLink link = Link();
  info.Valid = true;
  info.Name = link.Name;
  info.Params = link.Params;
  info.Hint = link.Hint;
  return info;
}

void TLinkHover::RestoreCursor() {
  if (HoverLine != nullptr) {
    View.setCursor(Qt::PointingHandCursor);
  }
}

} // namespace tessra
