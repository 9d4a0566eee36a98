#include "text/ClosingWalker.h"

#include <vector>

namespace tessra {

TClosingWalker::TClosingWalker(QStringView data, QStringView open, QStringView alternative,
                               QStringView close, TQuoteScope quotes)
    : Data(data), OpenText(open), Alternative(alternative), CloseText(close), Quotes(quotes) {}

qsizetype TClosingWalker::From(qsizetype start) {
  if (start < 0 || start >= Data.size() || OpenText.isEmpty() || CloseText.isEmpty()) {
    return -1;
  }
  if (const qsizetype known = Known(start); known != kUnknown) {
    return known;
  }
  const bool remember = Alternative.isEmpty();
  std::vector<qsizetype> opens;
  const auto giveUp = [&] {
    // None of the Opens still open is ever closed: a walk from any of them reads the same text
    // in the same state from there on.
    for (const qsizetype open : opens) {
      Closings.insert(open, -1);
    }
    return qsizetype(-1);
  };
  int depth = 0;
  bool inSingle = false;
  bool inDouble = false;
  bool inTag = false;
  for (qsizetype i = start; i < Data.size(); ++i) {
    const QChar c = Data[i];
    const bool quoted = inSingle || inDouble;
    if (!quoted && At(i, OpenText)) {
      if (remember && i != start) {
        const qsizetype known = Known(i);
        if (known == -1) {
          return giveUp(); // a nested Open that nothing closes keeps this one open too
        }
        if (known >= 0) {
          // The nested Open is closed at `known` with the quotes off, as a fresh walk from
          // there finds; the depth is back where it was before it.
          i = known;
          continue;
        }
      }
      ++depth;
      if (remember) {
        opens.push_back(i);
      }
    }
    if (!quoted) {
      if (c == QLatin1Char('<')) {
        inTag = true;
      } else if (c == QLatin1Char('>')) {
        inTag = false;
      }
    }
    if (Quotes == TQuoteScope::Everywhere || inTag) {
      if (c == QLatin1Char('\'') && !inDouble) {
        inSingle = !inSingle;
      } else if (c == QLatin1Char('"') && !inSingle) {
        inDouble = !inDouble;
      }
    }
    if (inSingle || inDouble || depth == 0 || !At(i, CloseText)) {
      continue;
    }
    --depth;
    if (remember) {
      Closings.insert(opens.back(), i);
      opens.pop_back();
    }
    if (depth > 0) {
      continue;
    }
    if (Alternative.isEmpty() || IsFinalQuote(i)) {
      return i;
    }
    // An inner quote: the stretch goes on.
    depth = 1;
    if (c == QLatin1Char('\'')) {
      inSingle = true;
    } else if (c == QLatin1Char('"')) {
      inDouble = true;
    }
  }
  return remember ? giveUp() : -1;
}

qsizetype TClosingWalker::Known(qsizetype position) const {
  const auto found = Closings.constFind(position);
  return found == Closings.constEnd() ? kUnknown : *found;
}

// Whether the Close at `i` ends a quoted value: it is the last character, no further Close
// follows, or the next Alternative + Close comes no later than the next Close. Both searches are
// kept between calls and only repeated once the walk has passed their result, so the checks of
// one walk read the text once.
bool TClosingWalker::IsFinalQuote(qsizetype i) {
  const qsizetype after = i + CloseText.size();
  if (after >= Data.size()) {
    return true;
  }
  const qsizetype nextClose = NextAfter(after, CloseText, NextCloseFrom, NextClose);
  if (nextClose < 0) {
    return true;
  }
  if (Needle.isEmpty()) {
    Needle = Alternative.toString() + CloseText.toString();
  }
  const qsizetype nextAlternative = NextAfter(after, Needle, NextAltFrom, NextAlt);
  return nextAlternative >= 0 && nextAlternative <= nextClose;
}

qsizetype TClosingWalker::NextAfter(qsizetype from, QStringView what, qsizetype& cachedFrom,
                                    qsizetype& cached) const {
  // A cached answer holds for every start between the search's start and its result.
  if (cachedFrom >= 0 && cachedFrom <= from && (cached < 0 || cached >= from)) {
    return cached;
  }
  cachedFrom = from;
  cached = Data.indexOf(what, from);
  return cached;
}

} // namespace tessra
