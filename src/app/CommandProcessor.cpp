/*
 * Parses and runs the slash commands typed on the input line. ExecuteCommand collapses the spaces,
 * takes the first word in upper case, drops its first character (the slash) and looks the rest up
 * in a fixed table of names, aliases and handlers. Each handler splits the line with PopWord and
 * Trim and calls the host, which sends, queries or prints lines. A missing argument prints the
 * command's usage through the host's literal replacement, and a name not in the table prints an
 * unknown-command line. The same table also provides the command names and the kind of argument
 * each command takes.
 */
#include "app/CommandProcessor.h"

#include <array>

#include "common/ChatException.h"

namespace tessra {

namespace {

constexpr char16_t kSpace = u' ';

// Spaces and control characters: what trimming removes.
bool IsBlank(QChar c) {
  // Every code unit up to and including U+0020 counts as blank, so tabs and line breaks are blank
  // as well as spaces.
  return c.unicode() <= kSpace;
}

// The angle brackets are written as entities because the usage text becomes console mark-up.
const char kTellUsage[] = "/TELL &lt;Target&gt; &lt;Text&gt;";
const char kReplyUsage[] = "/REPLY &lt;Text&gt;";
const char kAddBuddyUsage[] = "/ADDBUDDY &lt;Target&gt;";
const char kRemBuddyUsage[] = "/REMBUDDY &lt;Target&gt;";
const char kQueryUsage[] = "/QUERY &lt;Target&gt;";
const char kGroupUsage[] = "/GROUP &lt;Group&gt;";
const char kWhoisUsage[] = "/WHOIS &lt;Target&gt;";
const char kIgnoreUsage[] = "/IGNORE &lt;CharName&gt;";
const char kUnignoreUsage[] = "/UNIGNORE &lt;CharName&gt;";

} // namespace

// For example, "  a b \t" gives "a b". A line made only of blanks gives an empty string, because
// begin reaches end.
QString TCommandProcessor::Trim(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && IsBlank(text[begin])) {
    ++begin;
  }
  while (end > begin && IsBlank(text[end - 1])) {
    --end;
  }
  return text.mid(begin, end - begin);
}

QString TCommandProcessor::TrimLeft(const QString& text) {
  qsizetype begin = 0;
  while (begin < text.size() && IsBlank(text[begin])) {
    ++begin;
  }
  return text.mid(begin);
}

// Only real spaces are handled, not tabs. Leading spaces are dropped, each run of spaces becomes
// one, and one trailing space is kept: "  /t  Bob  hi " gives "/t Bob hi ".
QString TCommandProcessor::NormalizeSpaces(const QString& line) {
  QString out;
  out.reserve(line.size());
  qsizetype i = 0;
  while (i < line.size() && line[i] == kSpace) {
    ++i;
  }
  for (; i < line.size(); ++i) {
    if (line[i] == kSpace && !out.isEmpty() && out.back() == kSpace) {
      continue;
    }
    out += line[i];
  }
  return out;
}

QString TCommandProcessor::FirstWord(const QString& line) {
  // A line without any space is one word and is returned whole.
  const qsizetype space = line.indexOf(kSpace);
  return space < 0 ? line : line.left(space);
}

// The word comes from the line with its spaces collapsed, but the rest keeps its own spacing after
// the first space. "/tell  Bob hi" gives the word "/tell" and the rest " Bob hi". A single word
// such as "/reply" gives that word and an empty rest.
TPoppedWord TCommandProcessor::PopWord(const QString& line) {
  const QString trimmed = Trim(line);
  if (!trimmed.contains(kSpace)) {
    return {trimmed, QString()};
  }
  const QString left = TrimLeft(line);
  // The trimmed line holds a space, so the line without its leading blanks does too.
  return {FirstWord(NormalizeSpaces(line)), left.mid(left.indexOf(kSpace) + 1)};
}

void TCommandProcessor::Usage(const char* text) {
  Host.AddSystemLine(Host.ReplaceLiterals(QString::fromLatin1(text)));
}

const std::array<TCommandProcessor::TEntry, TCommandProcessor::kCommandCount>&
TCommandProcessor::Table() {
  // The aliases T, R, Q, W, WI, AFK and DELBUDDY point at the same handlers as their long names.
  // Names are matched exactly in upper case.
  static constexpr std::array<TEntry, kCommandCount> kTable = {{
      {"TELL", &TCommandProcessor::Tell, TArgument::Words},
      {"T", &TCommandProcessor::Tell, TArgument::Words},
      {"REPLY", &TCommandProcessor::Reply, TArgument::Words},
      {"R", &TCommandProcessor::Reply, TArgument::Words},
      {"ADDBUDDY", &TCommandProcessor::AddBuddy, TArgument::Words},
      {"REMBUDDY", &TCommandProcessor::RemBuddy, TArgument::Words},
      {"DELBUDDY", &TCommandProcessor::RemBuddy, TArgument::Words},
      {"CC", &TCommandProcessor::Cc, TArgument::Words},
      {"QUERY", &TCommandProcessor::QueryCommand, TArgument::NameOrGroup},
      {"Q", &TCommandProcessor::QueryCommand, TArgument::NameOrGroup},
      {"GROUP", &TCommandProcessor::GroupCommand, TArgument::Group},
      {"WHOIS", &TCommandProcessor::WhoisCommand, TArgument::Words},
      {"W", &TCommandProcessor::WhoisCommand, TArgument::Words},
      {"WI", &TCommandProcessor::WhoisCommand, TArgument::Words},
      {"AWAY", &TCommandProcessor::AwayCommand, TArgument::Words},
      {"AFK", &TCommandProcessor::AwayCommand, TArgument::Words},
      {"BACK", &TCommandProcessor::BackCommand, TArgument::Words},
      {"CLEAR", &TCommandProcessor::ClearCommand, TArgument::Words},
      {"IGNORE", &TCommandProcessor::Ignore, TArgument::Words},
      {"UNIGNORE", &TCommandProcessor::Unignore, TArgument::Words},
  }};
  return kTable;
}

// Gives lower-case names with a slash, such as "/tell" and "/t".
QStringList TCommandProcessor::CommandNames() {
  QStringList names;
  for (const TEntry& entry : Table()) {
    names.append(QLatin1Char('/') + QString::fromLatin1(entry.Name).toLower());
  }
  return names;
}

// Gives upper-case names without a slash; for NameOrGroup these are QUERY and Q.
QStringList TCommandProcessor::CommandsTaking(TArgument argument) {
  QStringList names;
  for (const TEntry& entry : Table()) {
    if (entry.Argument == argument) {
      names.append(QString::fromLatin1(entry.Name));
    }
  }
  return names;
}

void TCommandProcessor::ExecuteCommand(const QString& line) {
  // An empty line or a line of spaces only does nothing. For any other line, mid(1) drops the
  // leading character, so "/Tell" looks up "TELL".
  const QString word = FirstWord(NormalizeSpaces(line)).toUpper();
  if (word.isEmpty()) {
    return;
  }
  const QString command = word.mid(1);
  for (const TEntry& entry : Table()) {
    if (command == QLatin1String(entry.Name)) {
      (this->*entry.Handler)(line);
      return;
    }
  }
  // For example, "/foo" prints "Unknown command FOO".
  Host.AddSystemLine(QStringLiteral("Unknown command ") + command);
}

void TCommandProcessor::AwayCommand(const QString& line) {
  // The away text is the whole line, including the command word.
  Host.SetAway(line);
}

void TCommandProcessor::BackCommand(const QString& /*line*/) {
  Host.SetBack();
}

void TCommandProcessor::ClearCommand(const QString& /*line*/) {
  Host.ClearConsole();
}

void TCommandProcessor::Ignore(const QString& line) {
  IgnoreCommand(line, true);
}

void TCommandProcessor::Unignore(const QString& line) {
  IgnoreCommand(line, false);
}

void TCommandProcessor::Tell(const QString& line) {
  // The inner PopWord drops the command and the outer one splits off the name. "/t Bob" leaves an
  // empty rest and prints the usage; "/t Bob hi there" sends "hi there" to Bob.
  const TPoppedWord name = PopWord(PopWord(line).Rest);
  if (Trim(name.Word).isEmpty() || name.Rest.isEmpty()) {
    Usage(kTellUsage);
    return;
  }
  Host.SendTell(name.Word, name.Rest);
}

void TCommandProcessor::Reply(const QString& line) {
  const QString message = PopWord(line).Rest;
  const QString sender = Host.LastTellSender();
  // The sender is checked first, so with no earlier tell, even an empty /reply reports that there
  // is nothing to reply to.
  if (Trim(sender).isEmpty()) {
    Host.AddSystemLine(QStringLiteral("No message to reply to"));
  } else if (message.isEmpty()) {
    Usage(kReplyUsage);
  } else {
    Host.SendTell(sender, message);
  }
}

void TCommandProcessor::AddBuddy(const QString& line) {
  // The name is the whole trimmed rest, spaces included. The logged-in character's own name is
  // ignored without any message, whatever its case.
  const QString name = Trim(PopWord(line).Rest);
  if (name.isEmpty()) {
    Usage(kAddBuddyUsage);
  } else if (name.compare(Host.CurrentChar(), Qt::CaseInsensitive) != 0) {
    Host.AddFRiend(name, true);
  }
}

void TCommandProcessor::RemBuddy(const QString& line) {
  const QString name = Trim(PopWord(line).Rest);
  if (name.isEmpty()) {
    Usage(kRemBuddyUsage);
  } else if (name.compare(Host.CurrentChar(), Qt::CaseInsensitive) != 0) {
    Host.RemoveFriend(name);
  }
}

void TCommandProcessor::Cc(const QString& line) {
  const QString rest = PopWord(line).Rest;
  const QString sub = PopWord(rest).Word;
  const QString upper = sub.toUpper();
  if (upper == QLatin1String("ADDBUDDY")) {
    // The sub-word is still at the front of rest, so AddBuddy's PopWord drops it: "/cc addbuddy
    // Bob" adds Bob.
    AddBuddy(rest);
  } else if (upper == QLatin1String("REMBUDDY")) {
    RemBuddy(rest);
  } else {
    Host.AddSystemLine(QString::fromStdString(
        FormatMessage("Unknown /cc parameter: \"%s\"", {sub.toStdString()})));
  }
}

void TCommandProcessor::QueryCommand(const QString& line) {
  // The name is the whole trimmed rest, so it may be a group name that contains spaces.
  const QString name = Trim(PopWord(line).Rest);
  if (name.isEmpty()) {
    Usage(kQueryUsage);
  } else {
    Host.Query(name);
  }
}

// The query for groups alone: a name that is no group is not taken for a character.
void TCommandProcessor::GroupCommand(const QString& line) {
  const QString name = Trim(PopWord(line).Rest);
  if (name.isEmpty()) {
    Usage(kGroupUsage);
  } else if (!Host.QueryGroup(name)) {
    Host.AddSystemLine(QStringLiteral("No group named ") + name);
  }
}

void TCommandProcessor::WhoisCommand(const QString& line) {
  const QString name = Trim(PopWord(line).Rest);
  if (name.isEmpty()) {
    Usage(kWhoisUsage);
  } else {
    Host.Whois(name);
  }
}

void TCommandProcessor::IgnoreCommand(const QString& line, bool ignore) {
  // Only the word after the command counts; the rest of the line is dropped.
  const QString name = PopWord(PopWord(line).Rest).Word;
  // A name made of blanks only counts as missing and prints the usage for ignore or unignore.
  if (Trim(name).isEmpty()) {
    Usage(ignore ? kIgnoreUsage : kUnignoreUsage);
  } else if (ignore) {
    Host.Ignore(name);
  } else {
    Host.Unignore(name);
  }
}

} // namespace tessra
