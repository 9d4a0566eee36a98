/*
 * Builds the two sample references by writing coloured runs of text into a document. Each sample
 * is a list of runs, each a colour value and UTF-8 text. Fill clears the document and inserts
 * every run in order at a single cursor, each with a character format that sets its colour, then
 * marks the document unmodified. Line breaks are part of the runs' text, so a run that starts with
 * "\n" begins a new line of the sample.
 */
#include "references/ExampleReferences.h"

#include <cstdint>
#include <initializer_list>

#include <QTextCursor>
#include <QTextDocument>

namespace tessra {

namespace {

// Text in the reader's message colour.
constexpr std::uint32_t kPlain = 0xFFFFFFFFu;
// Game colours of the info window (each has a colour code of its own).
constexpr std::uint32_t kHeadline = 0xFFFF41; // Goldenrod
constexpr std::uint32_t kHeader = 0x00A551;   // Forest
constexpr std::uint32_t kText = 0x61AD61;     // Hunter
constexpr std::uint32_t kValue = 0x00FF00;    // Lime
constexpr std::uint32_t kNote = 0x9ED7DF;     // Slate Blue
constexpr std::uint32_t kEmphasis = 0xFFFFFF; // White

// One stretch of sample text: Rgb is a 24-bit colour, or kPlain for text with no colour of its
// own.
struct TRun {
  std::uint32_t Rgb;
  const char* Text;
};

void Fill(QTextDocument& document, std::initializer_list<TRun> runs) {
  document.clear();
  QTextCursor cursor(&document);
  for (const TRun& run : runs) {
    QTextCharFormat format;
    // kPlain is larger than any 24-bit value, so no real colour can be taken for it. Such a run
    // gets an empty format and shows in whatever colour the editor uses for text without a colour.
    if (run.Rgb != kPlain) {
      format.setForeground(QColor::fromRgb(run.Rgb));
    }
    // The cursor stays after the inserted text, so the next run follows directly. Each run gets a
    // fresh format, so no colour carries over from the run before.
    cursor.insertText(QString::fromUtf8(run.Text), format);
  }
  // Reset after filling, so isModified does not count the sample text as an edit.
  document.setModified(false);
}

} // namespace

void FillExampleItem(QTextDocument& document) {
  Fill(document, {
                     {kHeadline, "Ashwood Longbow"},
                     {kText, "\nQuality Level "},
                     {kValue, "42"},
                     {kNote, "\n\nA bow of seasoned ashwood, strung with braided gut. The scouts "
                             "of the northern marches swear by it on foggy mornings.\n\n"},
                     {kHeader, "Requirements\n"},
                     {kText, "Bow: "},
                     {kValue, "180"},
                     {kText, "\nAgility: "},
                     {kValue, "220"},
                     {kHeader, "\n\nModifiers\n"},
                     {kText, "Attack rating: "},
                     {kValue, "+12"},
                     {kText, "\nAgility: "},
                     {kValue, "+4"},
                     {kText, "\nRange: "},
                     {kValue, "28 m"},
                     {kHeader, "\n\nValue: "},
                     {kEmphasis, "14 300 credits"},
                 });
}

// Unlike the item, this sample ends with a kPlain run, so its last line has no game colour and
// takes the message colour.
void FillExampleCharacter(QTextDocument& document) {
  Fill(document, {
                     {kHeadline, "Maelis Dunward"},
                     {kText, "\nLevel "},
                     {kValue, "87"},
                     {kText, " Sentinel of the "},
                     {kEmphasis, "Wardens of the Ember Gate"},
                     {kHeader, "\n\nBreed: "},
                     {kText, "Highlander"},
                     {kHeader, "\nGender: "},
                     {kText, "Female"},
                     {kHeader, "\nProfession: "},
                     {kText, "Sentinel"},
                     {kHeader, "\nFaction: "},
                     {kText, "Clan, rank "},
                     {kValue, "Lieutenant"},
                     {kHeader, "\nTitle: "},
                     {kText, "Keeper of the Northern Watch"},
                     {kNote, "\n\n\"Hold the line; the dawn always comes.\""},
                     {kPlain, "\n\nLooking for a team for the Sunken Archive, tell me."},
                 });
}

} // namespace tessra
