#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

namespace tessra {

// Where quotes count while looking for a Close.
enum class TQuoteScope {
  // Everywhere from the Open on (an opening tag, a quoted value).
  Everywhere,
  // Only inside tags, from a "<" to its ">": the text between the tags of an element is what
  // people write, and an apostrophe there ("Bob's") is no quote.
  InsideTags,
};

// The walk of FindClosing over one text. Every Open it counts gets its closing position
// remembered, and so does every Open whose walk gave up at the end of the text, so that asking
// again from a nested Open (the reference parsers do, from the left, for every "<a ") jumps over
// stretches already walked instead of reading them again. A walk from a position depends only on
// the text from there, which keeps the memory valid for every later question about the same
// text.
class TClosingWalker {
public:
  TClosingWalker(QStringView data, QStringView open, QStringView alternative, QStringView close,
                 TQuoteScope quotes = TQuoteScope::Everywhere);

  // The Close closing the Open at `start` (which must hold an Open), or -1.
  qsizetype From(qsizetype start);

private:
  static constexpr qsizetype kUnknown = -2;

  bool At(qsizetype i, QStringView what) const { return Data.sliced(i).startsWith(what); }
  qsizetype Known(qsizetype position) const;
  bool IsFinalQuote(qsizetype i);
  qsizetype NextAfter(qsizetype from, QStringView what, qsizetype& cachedFrom,
                      qsizetype& cached) const;

  QStringView Data;
  QStringView OpenText;
  QStringView Alternative;
  QStringView CloseText;
  TQuoteScope Quotes;
  QString Needle;
  QHash<qsizetype, qsizetype> Closings; // Open -> its Close, or -1 when none closes it
  qsizetype NextCloseFrom = -1;
  qsizetype NextClose = -1;
  qsizetype NextAltFrom = -1;
  qsizetype NextAlt = -1;
};

} // namespace tessra
