/*
 * Keeps names once each regardless of letter case, newest first, dropping the oldest beyond
 * capacity and ignoring empty names.
 */
#include "app/RecentNames.h"

namespace tessra {

void TRecentNames::Add(const QString& name) {
  if (name.isEmpty()) {
    return;
  }
  Items.removeIf(
      [&name](const QString& item) { return item.compare(name, Qt::CaseInsensitive) == 0; });
  Items.prepend(name);
  while (Items.size() > Capacity) {
    Items.removeLast();
  }
}

} // namespace tessra
