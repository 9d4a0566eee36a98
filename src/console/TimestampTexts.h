#pragma once

#include <QHash>
#include <QString>

#include "console/MessageNode.h"

namespace tessra {

// The shown time stamps of lines in one format, kept by moment: formatting asks the system for
// the time zone each time.
class TTimestampTexts {
public:
  const QString& Format() const { return Pattern; }
  // Returns false when `pattern` is the format already.
  bool SetFormat(const QString& pattern);
  // The line's time stamp as shown, with the space that follows it.
  QString Text(const TMessageNode& line);

private:
  QString Pattern;
  QHash<qint64, QString> Texts;
};

} // namespace tessra
