#pragma once

#include <QString>
#include <QStringList>

namespace tessra {

// The characters seen active lately (they sent a tell, spoke in a group, joined a private group),
// the most recent first, each once whatever its letter case. Tab completion offers them before
// the rest of the names the client knows.
class TRecentNames {
public:
  explicit TRecentNames(qsizetype capacity = 100) : Capacity(capacity) {}

  // The name moves to the front (with the letters it has now); the oldest falls off when full.
  void Add(const QString& name);
  const QStringList& Names() const { return Items; }

private:
  qsizetype Capacity;
  QStringList Items;
};

} // namespace tessra
