/*
 * Maps RTF control-word names, without the backslash, to the kind of action the reader takes for
 * them, and for named characters also the UTF-16 character they insert. The map is built on the
 * first call and then shared, read-only, by every later lookup. Several names share one kind:
 * \sect, \page and \row all become paragraph breaks, and cells become tabs. Lookups are
 * case-sensitive, so "mmathPr" only matches that exact spelling.
 */
#include "references/RtfControlWords.h"

namespace tessra {

// Returns the same map on every call. The keys are views of string literals, so they stay valid
// for the whole program.
const std::unordered_map<std::string_view, TRtfWordEntry>& RtfWordTable() {
  // A function-local static is built exactly once, even when the first calls come from several
  // threads at the same time. The lambda lets the loops below finish the map before it becomes
  // const.
  static const std::unordered_map<std::string_view, TRtfWordEntry> table = [] {
    // Entries that are not Character kinds leave Character at 0; only InsertionWord's Character
    // case reads that field.
    std::unordered_map<std::string_view, TRtfWordEntry> words = {
        {"ansi", {TRtfWord::Ansi}},
        {"ansicpg", {TRtfWord::AnsiCodePage}},
        {"mac", {TRtfWord::Mac}},
        {"pc", {TRtfWord::Pc}},
        {"pca", {TRtfWord::Pca}},
        {"deff", {TRtfWord::DefaultFont}},
        {"f", {TRtfWord::Font}},
        {"fcharset", {TRtfWord::FontCharset}},
        {"cpg", {TRtfWord::CodePage}},
        {"red", {TRtfWord::Red}},
        {"green", {TRtfWord::Green}},
        {"blue", {TRtfWord::Blue}},
        {"fonttbl", {TRtfWord::FontTable}},
        {"colortbl", {TRtfWord::ColorTable}},
        {"plain", {TRtfWord::Plain}},
        {"b", {TRtfWord::Bold}},
        {"i", {TRtfWord::Italic}},
        {"ulnone", {TRtfWord::UnderlineNone}},
        {"strike", {TRtfWord::StrikeOut}},
        {"striked", {TRtfWord::StrikeOut}},
        {"cf", {TRtfWord::Foreground}},
        {"cb", {TRtfWord::Background}},
        {"chcbpat", {TRtfWord::Background}},
        {"highlight", {TRtfWord::Highlight}},
        {"fs", {TRtfWord::FontSize}},
        {"u", {TRtfWord::Unicode}},
        {"uc", {TRtfWord::UnicodeSkip}},
        {"par", {TRtfWord::Paragraph}},
        {"sect", {TRtfWord::Paragraph}},
        {"page", {TRtfWord::Paragraph}},
        {"row", {TRtfWord::Paragraph}},
        {"nestrow", {TRtfWord::Paragraph}},
        {"line", {TRtfWord::Line}},
        {"tab", {TRtfWord::Tab}},
        {"cell", {TRtfWord::Tab}},
        {"nestcell", {TRtfWord::Tab}},
        {"emdash", {TRtfWord::Character, u'\u2014'}},
        {"endash", {TRtfWord::Character, u'\u2013'}},
        {"emspace", {TRtfWord::Character, u'\u2003'}},
        {"enspace", {TRtfWord::Character, u'\u2002'}},
        {"qmspace", {TRtfWord::Character, u'\u2005'}},
        {"bullet", {TRtfWord::Character, u'\u2022'}},
        {"lquote", {TRtfWord::Character, u'\u2018'}},
        {"rquote", {TRtfWord::Character, u'\u2019'}},
        {"ldblquote", {TRtfWord::Character, u'\u201C'}},
        {"rdblquote", {TRtfWord::Character, u'\u201D'}},
        {"zwbo", {TRtfWord::Character, u'\u200B'}},
        {"zwnj", {TRtfWord::Character, u'\u200C'}},
        {"zwj", {TRtfWord::Character, u'\u200D'}},
        {"ltrmark", {TRtfWord::Character, u'\u200E'}},
        {"rtlmark", {TRtfWord::Character, u'\u200F'}},
    };
    // Every underline style shows as an underline; \ulc is the underline's colour, not a style.
    for (const char* style : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave",
                              "ulldash", "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd",
                              "ulthldash", "ululdbwave", "ulw", "ulwave"}) {
      words.emplace(style, TRtfWordEntry{TRtfWord::Underline});
    }
    // Destinations whose text is not part of the document's body.
    for (const char* destination : {"stylesheet",   "info",      "pict",
                                    "header",       "headerl",   "headerr",
                                    "headerf",      "footer",    "footerl",
                                    "footerr",      "footerf",   "footnote",
                                    "annotation",   "atnid",     "atnauthor",
                                    "author",       "operator",  "title",
                                    "subject",      "keywords",  "comment",
                                    "doccomm",      "category",  "company",
                                    "manager",      "hlinkbase", "buptim",
                                    "creatim",      "printim",   "revtim",
                                    "filetbl",      "listtable", "listoverridetable",
                                    "revtbl",       "rsidtbl",   "nonshppict",
                                    "object",       "objdata",   "objclass",
                                    "objname",      "private",   "fldinst",
                                    "xe",           "tc",        "txe",
                                    "template",     "docvar",    "userprops",
                                    "xmlnstbl",     "themedata", "colorschememapping",
                                    "latentstyles", "datastore", "pgdsctbl",
                                    "ftnsep",       "ftnsepc",   "aftnsep",
                                    "aftnsepc",     "bkmkstart", "bkmkend",
                                    "shp",          "generator", "mmathPr",
                                    "pnseclvl"}) {
      // Once a group is marked Skip, ControlWord ignores every word inside it except \bin, and
      // TextByte drops its text. As a result, the whole group's contents are discarded until its
      // closing brace.
      words.emplace(destination, TRtfWordEntry{TRtfWord::SkipDestination});
    }
    // The map is returned by value from the lambda and moved into the static, so no entry is
    // copied.
    return words;
  }();
  // The caller gets a const reference and can only look entries up; it cannot change the map.
  return table;
}

} // namespace tessra
