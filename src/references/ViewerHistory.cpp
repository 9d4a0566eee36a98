/*
 * Keeps the reference viewer's list of visited pages and the current position, adding new pages
 * after it and dropping the forward branch.
 */
#include "references/ViewerHistory.h"

namespace tessra {

void TViewerHistory::Add(const QString& address, const QStringList& actions) {
  // Truncates to the items up to and including the current one; for example, with 5 items at
  // position 2 the list keeps 3, the new item becomes the 4th, and position becomes 3. When empty,
  // position -1 resizes to 0.
  Items.resize(Position + 1);
  Items.append(THistoryItem{address, actions});
  Position = Items.size() - 1;
}

qsizetype TViewerHistory::IndexOf(const QString& address) const {
  // Returns the first match, so when an address was visited twice the earlier index wins.
  for (qsizetype i = 0; i < Items.size(); ++i) {
    if (Items[i].Address.compare(address, Qt::CaseInsensitive) == 0) {
      return i;
    }
  }
  return -1;
}

void TViewerHistory::SetCurrent(qsizetype index) {
  if (index >= 0 && index < Items.size()) {
    Position = index;
  }
}

const THistoryItem* TViewerHistory::Previous() const {
  return CanGoBack() ? &Items[Position - 1] : nullptr;
}

const THistoryItem* TViewerHistory::Next() const {
  return CanGoForward() ? &Items[Position + 1] : nullptr;
}

const THistoryItem* TViewerHistory::Current() const {
  return Position >= 0 ? &Items[Position] : nullptr;
}

} // namespace tessra
