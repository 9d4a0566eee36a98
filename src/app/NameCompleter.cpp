#include "app/NameCompleter.h"

namespace tessra {

namespace {

// Words are separated by blanks: spaces, tabs and the line breaks of Shift+Enter.
bool IsBlank(QChar c) {
  return c.isSpace();
}

// Adds the candidates that start with the prefix, each name once whatever its letter case.
void AddMatches(const QStringList& from, const QString& prefix, QStringList& matches) {
  for (const QString& candidate : from) {
    if (!candidate.isEmpty() && candidate.startsWith(prefix, Qt::CaseInsensitive) &&
        !matches.contains(candidate, Qt::CaseInsensitive)) {
      matches.append(candidate);
    }
  }
}

} // namespace

std::optional<TNameCompleter::TWord>
TNameCompleter::WordAt(const QString& line, qsizetype caret,
                       const TCompletionCandidates& candidates) {
  // Only a whole word is completed: the caret stands at its end.
  if (caret < 0 || caret > line.size() || (caret < line.size() && !IsBlank(line[caret]))) {
    return std::nullopt;
  }
  qsizetype start = caret;
  while (start > 0 && !IsBlank(line[start - 1])) {
    --start;
  }
  TWord word;
  const bool command = line.startsWith(QLatin1Char('/'));
  qsizetype commandEnd = 0;
  while (commandEnd < line.size() && !IsBlank(line[commandEnd])) {
    ++commandEnd;
  }
  const QString commandName = command ? line.mid(1, commandEnd - 1).toUpper() : QString();
  const bool nameOrGroup = command && candidates.NameOrGroupCommands.contains(commandName);
  if (command && start == 0) {
    word.Start = 0;
    word.Commands = true;
    word.Suffix = QStringLiteral(" ");
  } else if (nameOrGroup || (command && candidates.GroupCommands.contains(commandName))) {
    // The argument is everything after the command and its spaces: a group name may hold spaces.
    word.Start = commandEnd;
    while (word.Start < caret && line[word.Start] == QLatin1Char(' ')) {
      ++word.Start;
    }
    word.Names = nameOrGroup;
    word.Groups = true;
  } else {
    word.Start = start;
    word.Names = true;
    word.Suffix = command ? QStringLiteral(" ") : QString();
  }
  word.Prefix = line.mid(word.Start, caret - word.Start);
  // An empty word in chat or in a message's text would put any name into it; only a command's
  // first argument lists what fits there.
  const bool firstArgument = command && word.Start >= commandEnd &&
                             line.mid(commandEnd, word.Start - commandEnd).trimmed().isEmpty();
  if (word.Prefix.isEmpty() && !firstArgument) {
    return std::nullopt;
  }
  return word;
}

QStringList TNameCompleter::MatchesOf(const TWord& word, const TCompletionCandidates& candidates) {
  QStringList matches;
  if (word.Commands) {
    AddMatches(candidates.Commands, word.Prefix, matches);
  }
  if (word.Names) {
    AddMatches(candidates.Names, word.Prefix, matches);
  }
  if (word.Groups) {
    AddMatches(candidates.Groups, word.Prefix, matches);
  }
  return matches;
}

TCompletion TNameCompleter::Replace(const QString& line, qsizetype end) {
  TCompletion result;
  result.Start = Start;
  result.End = end;
  result.Text = Matches[Index] + Suffix;
  result.Line = line.left(Start) + result.Text + line.mid(end);
  result.Caret = Start + result.Text.size();
  LastLine = result.Line;
  LastCaret = result.Caret;
  return result;
}

std::optional<TCompletion> TNameCompleter::Complete(const QString& line, qsizetype caret,
                                                    bool backward,
                                                    const TCompletionCandidates& candidates) {
  // A round of one has nothing to cycle through: Tab goes on to what follows it, so "/gr", Tab,
  // Tab offers the first group.
  if (InRound(line, caret)) {
    const qsizetype n = Matches.size();
    Index = (Index + (backward ? n - 1 : 1)) % n;
    return Replace(line, caret);
  }
  EndCycle();
  const std::optional<TWord> word = WordAt(line, caret, candidates);
  if (!word) {
    return std::nullopt;
  }
  Matches = MatchesOf(*word, candidates);
  if (Matches.isEmpty()) {
    return std::nullopt;
  }
  Start = word->Start;
  Suffix = word->Suffix;
  Index = backward ? Matches.size() - 1 : 0;
  return Replace(line, caret);
}

} // namespace tessra
