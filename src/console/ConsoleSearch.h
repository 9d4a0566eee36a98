#pragma once

#include <vector>

#include <QString>

#include "console/MessageNode.h"

namespace tessra {

// How the find bar matches: ignoring case unless asked, anywhere in a word unless whole words.
struct TSearchOptions {
  bool MatchCase = false;
  bool WholeWord = false;
};

// A match in the shown text of one line: the line's index in the texts searched, and where in it.
struct TSearchMatch {
  int Line = 0;
  int Start = 0;
  int Length = 0;
  bool operator==(const TSearchMatch&) const = default;
};

// Every match of `query` in `texts`, line by line and left to right, never overlapping. An empty
// query matches nothing.
std::vector<TSearchMatch> FindMatches(const std::vector<QString>& texts, const QString& query,
                                      TSearchOptions options);

// What a user sees of `line` as one string: its words, with a space for each space, break and
// column, and nothing of the mark-up, the pictures or the time stamp. `elementStarts`, when given,
// receives where each element's text starts in it (the string's length for the elements after
// the last text).
QString LineShownText(const TMessageNode& line, std::vector<int>* elementStarts = nullptr);

} // namespace tessra
