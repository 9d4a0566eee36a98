#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace tessra {

// What Tab may complete to, each list in the order it is offered.
struct TCompletionCandidates {
  // Character names, the most recently active first.
  QStringList Names;
  // Slash commands with their "/", for the first word of a line.
  QStringList Commands;
  // Public and private group names, for the argument of a command that takes a group.
  QStringList Groups;
  // Upper-case command names (without "/") whose argument is one group name, or one character
  // or group name: the whole argument, spaces included, is completed from the groups (and the
  // names).
  QStringList GroupCommands;
  QStringList NameOrGroupCommands;
};

// One completion: the part of the line to replace and what replaces it.
struct TCompletion {
  qsizetype Start = 0;
  qsizetype End = 0;
  QString Text;
  // The line after the replacement and the caret after the inserted text.
  QString Line;
  qsizetype Caret = 0;
};

// Tab completion of the word before the caret. The first Tab completes to the first candidate
// that starts with the word (letter case ignored); Tab again on the line it left offers the next
// one, Shift+Tab the one before, wrapping round. Any other change of the line or the caret ends
// the round, and so does EndCycle. A round of one candidate ends at once: Tab again completes the
// word the caret then stands after.
//
// The first word of a line that starts with "/" completes from the commands, followed by a
// space. The argument of a group command completes as a whole from the groups (and the names,
// where it may name a character too); any other
// word completes from the names, followed by a space only when it belongs to a command's
// arguments, so that a chat line keeps just the name.
class TNameCompleter {
public:
  std::optional<TCompletion> Complete(const QString& line, qsizetype caret, bool backward,
                                      const TCompletionCandidates& candidates);
  void EndCycle() { Matches.clear(); }
  // Whether Tab on this line and caret goes on with the round (and needs no candidates).
  bool InRound(const QString& line, qsizetype caret) const {
    return Matches.size() > 1 && line == LastLine && caret == LastCaret;
  }

private:
  struct TWord {
    qsizetype Start = 0;
    QString Prefix;
    QString Suffix;
    // Which lists may complete it.
    bool Commands = false;
    bool Names = false;
    bool Groups = false;
  };

  static std::optional<TWord> WordAt(const QString& line, qsizetype caret,
                                     const TCompletionCandidates& candidates);
  static QStringList MatchesOf(const TWord& word, const TCompletionCandidates& candidates);
  TCompletion Replace(const QString& line, qsizetype end);

  // The round in progress: the candidates that matched the word and the one shown.
  QStringList Matches;
  qsizetype Index = 0;
  qsizetype Start = 0;
  QString Suffix;
  // The line and caret the last completion left; Tab on them goes on with the round.
  QString LastLine;
  qsizetype LastCaret = 0;
};

} // namespace tessra
