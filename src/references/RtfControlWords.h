#pragma once

#include <string_view>
#include <unordered_map>

namespace tessra {

// The RTF control words the reader knows, and what each one does. Words not in the table are
// dropped (with the fallback text of a \u taken as usual).
enum class TRtfWord {
  Ansi,
  AnsiCodePage,
  Mac,
  Pc,
  Pca,
  DefaultFont,
  Font,
  FontCharset,
  CodePage,
  Red,
  Green,
  Blue,
  FontTable,
  ColorTable,
  SkipDestination,
  Plain,
  Bold,
  Italic,
  Underline,
  UnderlineNone,
  StrikeOut,
  Foreground,
  Background,
  Highlight,
  FontSize,
  Unicode,
  UnicodeSkip,
  Paragraph,
  Line,
  Tab,
  Character,
};

struct TRtfWordEntry {
  TRtfWord Kind;
  char16_t Character = 0;
};

// Word (without the backslash) to entry.
const std::unordered_map<std::string_view, TRtfWordEntry>& RtfWordTable();

} // namespace tessra
