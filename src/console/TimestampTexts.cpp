#include "console/TimestampTexts.h"

#include "text/DateTimeFormat.h"

namespace tessra {

bool TTimestampTexts::SetFormat(const QString& pattern) {
  if (pattern == Pattern) {
    return false;
  }
  Pattern = pattern;
  Texts.clear();
  return true;
}

QString TTimestampTexts::Text(const TMessageNode& line) {
  // Without a millisecond code in the pattern, every moment of one second looks the same.
  const bool milliseconds = Pattern.contains(QLatin1Char('z'), Qt::CaseInsensitive);
  const qint64 moment = milliseconds ? line.TimestampMSecs() : line.TimestampMSecs() / 1000;
  const auto found = Texts.constFind(moment);
  if (found != Texts.constEnd()) {
    return *found;
  }
  constexpr qsizetype kCachedStamps = 1024;
  if (Texts.size() >= kCachedStamps) {
    Texts.clear();
  }
  const QString text = FormatDateTime(Pattern, line.Timestamp()) + QLatin1Char(' ');
  Texts.insert(moment, text);
  return text;
}

} // namespace tessra
