#include <vector>

#include <QStringList>
#include <gtest/gtest.h>

#include "app/CommandProcessor.h"
#include "app/NameCompleter.h"
#include "app/RecentNames.h"

namespace tessra {
namespace {

TCompletionCandidates Candidates() {
  TCompletionCandidates c;
  // "tyrin" is the cache's copy of a name already offered: it is offered once.
  c.Names = {"Tyrin", "Corwen", "Tyra", "tyrin", "Alda"};
  c.Commands = TCommandProcessor::CommandNames();
  c.Groups = {"General", "Trade Shopping 1", "Trade Shopping 2"};
  c.GroupCommands = TCommandProcessor::CommandsTaking(TCommandProcessor::TArgument::Group);
  c.NameOrGroupCommands =
      TCommandProcessor::CommandsTaking(TCommandProcessor::TArgument::NameOrGroup);
  return c;
}

struct TCase {
  const char* Line;
  // Where the caret stands; -1 for the end of the line.
  int Caret;
  // One key each: 'f' for Tab, 'b' for Shift+Tab.
  const char* Keys;
  // The line after each key (the line as it was when nothing fits).
  std::vector<const char*> Lines;
};

TEST(NameCompleterTest, TabCompletesAndCyclesByWhereTheWordStands) {
  const std::vector<TCase> cases = {
      // Chat: the names, most recent first, just the name; round and round both ways.
      {"Ty", -1, "fff", {"Tyrin", "Tyra", "Tyrin"}},
      {"ty", -1, "bbf", {"Tyra", "Tyrin", "Tyra"}},
      {"hello co", -1, "f", {"hello Corwen"}},
      {"hello ty there", 8, "ff", {"hello Tyrin there", "hello Tyra there"}},
      // Nothing fits, no word, or the caret inside a word: the line stays.
      {"Tyx", -1, "f", {"Tyx"}},
      {"", -1, "f", {""}},
      {"hello ", -1, "f", {"hello "}},
      {"Tyxyz", 2, "f", {"Tyxyz"}},
      // The first word of a command line: the commands, with a space to go on typing.
      {"/te", -1, "f", {"/tell "}},
      {"/W", -1, "fffb", {"/whois ", "/w ", "/wi ", "/w "}},
      {"/zz", -1, "f", {"/zz"}},
      // A command's arguments: names with a space, an empty word offers them all.
      {"/tell co", -1, "f", {"/tell Corwen "}},
      {"/tell ", -1, "ff", {"/tell Tyrin ", "/tell Corwen "}},
      {"/ignore a", -1, "f", {"/ignore Alda "}},
      // The query's argument is one name or one whole group name, spaces included, as typed.
      {"/query Tr",
       -1,
       "ffb",
       {"/query Trade Shopping 1", "/query Trade Shopping 2", "/query Trade Shopping 1"}},
      {"/query trade shopping ", -1, "b", {"/query Trade Shopping 2"}},
      {"/q  ge", -1, "f", {"/q  General"}},
      {"/Q co", -1, "f", {"/Q Corwen"}},
      // The group command's argument: the groups alone.
      {"/group ", -1, "ff", {"/group General", "/group Trade Shopping 1"}},
      {"/group co", -1, "f", {"/group co"}},
      // One candidate has no round: Tab again goes on to the argument.
      {"/gr", -1, "ff", {"/group ", "/group General"}},
      // ...but never into the message's text.
      {"/tell co", -1, "ff", {"/tell Corwen ", "/tell Corwen "}},
      {"/tell Corwen ", -1, "f", {"/tell Corwen "}},
      {"Cor", -1, "ff", {"Corwen", "Corwen"}},
  };
  const TCompletionCandidates candidates = Candidates();
  for (const TCase& c : cases) {
    TNameCompleter completer;
    QString line = QString::fromUtf8(c.Line);
    qsizetype caret = c.Caret < 0 ? line.size() : c.Caret;
    for (size_t i = 0; c.Keys[i] != '\0'; ++i) {
      const auto done = completer.Complete(line, caret, c.Keys[i] == 'b', candidates);
      if (done) {
        EXPECT_EQ(done->Line.left(done->Caret), line.left(done->Start) + done->Text);
        line = done->Line;
        caret = done->Caret;
      }
      EXPECT_EQ(line, QString::fromUtf8(c.Lines.at(i))) << c.Line << " key " << i;
    }
  }
}

TEST(NameCompleterTest, AnyOtherKeyEndsTheRoundAndTheNextTabStartsFromTheWholeWord) {
  const TCompletionCandidates candidates = Candidates();
  TNameCompleter completer;
  auto done = completer.Complete(QStringLiteral("Ty"), 2, false, candidates);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->Line, QStringLiteral("Tyrin"));
  EXPECT_TRUE(completer.InRound(done->Line, done->Caret));
  // The caret moved: a new round, on the word "Tyrin", which only Tyrin fits.
  EXPECT_FALSE(completer.InRound(done->Line, 3));
  completer.EndCycle();
  EXPECT_FALSE(completer.InRound(done->Line, done->Caret));
  done = completer.Complete(QStringLiteral("Tyrin"), 5, false, candidates);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->Line, QStringLiteral("Tyrin"));
  // A round goes on without the candidates being gathered again.
  done = completer.Complete(QStringLiteral("Tyr"), 3, false, candidates);
  ASSERT_TRUE(done);
  ASSERT_TRUE(completer.InRound(done->Line, done->Caret));
  done = completer.Complete(done->Line, done->Caret, false, TCompletionCandidates());
  ASSERT_TRUE(done);
  EXPECT_EQ(done->Line, QStringLiteral("Tyra"));
}

TEST(NameCompleterTest, EveryCommandIsOfferedWithWhatItsArgumentNames) {
  const QStringList names = TCommandProcessor::CommandNames();
  for (const char* name :
       {"/tell", "/t", "/reply", "/r", "/addbuddy", "/rembuddy", "/delbuddy", "/cc", "/query", "/q",
        "/whois", "/w", "/wi", "/away", "/afk", "/back", "/clear", "/ignore", "/unignore"}) {
    EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
  }
  EXPECT_EQ(names.size(), 20);
  using TArgument = TCommandProcessor::TArgument;
  EXPECT_EQ(TCommandProcessor::CommandsTaking(TArgument::NameOrGroup), (QStringList{"QUERY", "Q"}));
  EXPECT_EQ(TCommandProcessor::CommandsTaking(TArgument::Group), QStringList{"GROUP"});
}

TEST(RecentNamesTest, TheLatestSpeakerComesFirstOnceAndTheOldestFallsOff) {
  TRecentNames recent(3);
  for (const char* name : {"Tyrin", "Corwen", "", "tyrin", "Alda", "Bram"}) {
    recent.Add(QString::fromLatin1(name));
  }
  EXPECT_EQ(recent.Names(), (QStringList{"Bram", "Alda", "tyrin"}));
}

} // namespace
} // namespace tessra
