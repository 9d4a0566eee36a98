/*
 * Searches the text that lines show. LineShownText flattens a line's elements into one string:
 * text for text elements and a single space for spaces, breaks and columns. It can also record
 * where each element starts. FindMatches scans each such string and reports the line index, start
 * and length of every match. Matches never overlap, and whole-word matching checks the characters
 * on either side.
 */
#include "console/ConsoleSearch.h"

namespace tessra {

namespace {

bool IsWordCharacter(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('_') || c.isMark();
}

// Whether the match at [start, start + length) of `text` stands as a word of its own.
bool IsWholeWord(const QString& text, qsizetype start, qsizetype length) {
  // Letters, digits, underscores and combining marks are word characters. The edges of the text
  // count as boundaries.
  const bool openBefore = start == 0 || !IsWordCharacter(text.at(start - 1));
  const qsizetype end = start + length;
  const bool openAfter = end >= text.size() || !IsWordCharacter(text.at(end));
  return openBefore && openAfter;
}

void FindInLine(const QString& text, int line, const QString& query, TSearchOptions options,
                std::vector<TSearchMatch>& matches) {
  const Qt::CaseSensitivity cs = options.MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  qsizetype from = 0;
  // The scan stops once fewer characters than the query remain, or when indexOf finds nothing
  // more.
  while (from <= text.size() - query.size()) {
    const qsizetype at = text.indexOf(query, from, cs);
    if (at < 0) {
      return;
    }
    if (options.WholeWord && !IsWholeWord(text, at, query.size())) {
      from = at + 1; // a later start may still stand alone ("ab ab" in "xab ab ab")
      continue;
    }
    matches.push_back({line, static_cast<int>(at), static_cast<int>(query.size())});
    // After an accepted match, scanning resumes at its end, so "aa" in "aaaa" gives two matches,
    // at 0 and 2.
    from = at + query.size();
  }
}

QString ShownPiece(const TMessageNode& line, const TNodeElement& element) {
  switch (element.Kind) {
  case ekText:
    return line.ElementText(element);
  case ekSpace:
  case ekBreak:
  case ekColumn:
    return QStringLiteral(" ");
  default:
    // Every other element kind adds no characters and takes no place in the shown string.
    return QString();
  }
}

} // namespace

std::vector<TSearchMatch> FindMatches(const std::vector<QString>& texts, const QString& query,
                                      TSearchOptions options) {
  std::vector<TSearchMatch> matches;
  // An empty query yields no matches.
  if (query.isEmpty()) {
    return matches;
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    FindInLine(texts[i], static_cast<int>(i), query, options, matches);
  }
  return matches;
}

QString LineShownText(const TMessageNode& line, std::vector<int>* elementStarts) {
  QString text;
  if (elementStarts != nullptr) {
    elementStarts->clear();
    elementStarts->reserve(line.Elements().size());
  }
  for (const TNodeElement& element : line.Elements()) {
    if (elementStarts != nullptr) {
      // The start is recorded before the piece is appended, so an element that adds nothing shares
      // its start with the next one.
      elementStarts->push_back(static_cast<int>(text.size()));
    }
    text += ShownPiece(line, element);
  }
  return text;
}

} // namespace tessra
