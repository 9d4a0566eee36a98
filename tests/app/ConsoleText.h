#pragma once

#include <QString>

#include "console/MessageNode.h"

namespace tessra::test {

// What the console shows of a line: its words and spaces, without the mark-up.
inline QString ShownText(const TMessageNode& line) {
  QString text;
  for (const TNodeElement& element : line.Elements()) {
    if (element.Kind == ekText) {
      text += line.ElementText(element);
    } else if (element.Kind == ekSpace) {
      text += QLatin1Char(' ');
    }
  }
  return text;
}

} // namespace tessra::test
