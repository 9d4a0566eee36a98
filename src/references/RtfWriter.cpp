#include "references/RtfWriter.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>

#include "text/ChatTextCodec.h"

namespace tessra {

namespace {

// Largest \fs value written, that is 1638 points; larger sizes are clamped to it.
constexpr int kMaxHalfPoints = 3276;

// What one run of text looks like in RTF terms. Colours are colour table indexes, 0 = auto.
struct TRunProps {
  // Foreground and Background start at 0 (auto), which matches the state right after the header,
  // so a default run writes no \cf or \highlight.
  int Foreground = 0;
  int Background = 0;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  // Overwritten from the document's default size in DocumentBody before any comparison, so 24 only
  // matters for a TRunProps built elsewhere.
  int HalfPoints = 24;
};

// Returns an invalid QColor when the format has no such brush or the brush is NoBrush;
// TColorTable::IndexOf turns that into 0 (auto).
QColor BrushColor(const QTextCharFormat& format, QTextFormat::Property property) {
  if (!format.hasProperty(property)) {
    return QColor();
  }
  const QBrush brush = format.brushProperty(property);
  if (brush.style() == Qt::NoBrush) {
    return QColor();
  }
  return brush.color();
}

// The Windows-1252 byte of a character, or 0 when the code page has none; the fallback that
// follows each \uN.
unsigned char Windows1252Byte(char16_t c) {
  // ASCII and U+00A0..U+00FF have the same byte in Windows-1252 as their code point, so they need
  // no lookup.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    return static_cast<unsigned char>(c);
  }
  // Built once on first use by decoding each byte 0x80..0x9F and keeping only those that give a
  // single character at U+0100 or above, keyed by that character.
  static const std::unordered_map<char16_t, unsigned char> high = [] {
    std::unordered_map<char16_t, unsigned char> table;
    for (int byte = 0x80; byte < 0xA0; ++byte) {
      const char raw = char(byte);
      const QString decoded = DecodeWindows1252(QByteArrayView(&raw, 1));
      // The five undefined bytes decode to themselves; those are not worth a fallback.
      if (decoded.size() == 1 && decoded.at(0).unicode() >= 0x100) {
        // A character in U+0080..U+009F is never a key here and is not caught by the range check
        // above, so it gets 0 and the caller writes "?".
        table.emplace(decoded.at(0).unicode(), static_cast<unsigned char>(byte));
      }
    }
    return table;
  }();
  const auto found = high.find(c);
  return found == high.end() ? 0 : found->second;
}

// Writes \'hh in lower-case hex; for example, byte 0xE9 becomes \'e9.
void AppendHexByte(QByteArray& out, unsigned char byte) {
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\'";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

void AppendText(QByteArray& out, QStringView text) {
  for (const QChar qc : text) {
    const char16_t c = qc.unicode();
    switch (c) {
    case u'\\':
    case u'{':
    case u'}':
      out += '\\';
      out += char(c);
      continue;
    case u'\t':
      out += "\\tab ";
      continue;
    case u'\u2028':
      out += "\\line ";
      continue;
    case u'\u00A0':
      out += "\\~";
      continue;
    case u'\u00AD':
      out += "\\-";
      continue;
    case u'\u2011':
      out += "\\_";
      continue;
    default:
      break;
    }
    // Control characters other than tab are dropped without a trace, since they have no RTF form
    // here.
    if (c < 0x20) {
      continue;
    }
    if (c < 0x7F) {
      out += char(c);
      continue;
    }
    // \u takes a signed 16-bit number; surrogate pairs are written as their two halves.
    out += "\\u";
    out += QByteArray::number(c > 0x7FFF ? int(c) - 0x10000 : int(c));
    const unsigned char fallback = Windows1252Byte(c);
    if (fallback != 0) {
      AppendHexByte(out, fallback);
    } else {
      out += '?';
    }
  }
}

// Maps 24-bit RGB values to 1-based colour table indexes in order of first use; index 0 is the
// table's leading empty entry, meaning auto.
class TColorTable {
public:
  // Invalid colours return 0. A new RGB gets size+1: red first gives 1, blue next gives 2, and red
  // again gives 1.
  int IndexOf(const QColor& color) {
    if (!color.isValid()) {
      return 0;
    }
    // Alpha is masked off, so the same colour at different opacities shares one entry.
    const QRgb rgb = color.rgb() & 0xFFFFFF;
    // emplace leaves an existing entry untouched, so `added` tells whether the colour needs
    // appending to Colors.
    const auto [entry, added] = Indexes.emplace(rgb, int(Colors.size()) + 1);
    if (added) {
      Colors.push_back(rgb);
    }
    return entry->second;
  }
  const std::vector<QRgb>& Entries() const { return Colors; }

private:
  std::unordered_map<QRgb, int> Indexes;
  std::vector<QRgb> Colors;
};

// Rounds to the nearest half point and keeps the result in 1..kMaxHalfPoints; for example, 10.5 pt
// gives 21, and 0.2 pt rounds to 0 and becomes 1.
int HalfPointsOf(double points) {
  return std::clamp(int(std::lround(points * 2)), 1, kMaxHalfPoints);
}

// Looks up the colours through the shared table, so calling this also registers any new colour for
// the header.
TRunProps RunPropsOf(const QTextCharFormat& format, double defaultPoints, TColorTable& colors) {
  TRunProps run;
  run.Foreground = colors.IndexOf(BrushColor(format, QTextFormat::ForegroundBrush));
  run.Background = colors.IndexOf(BrushColor(format, QTextFormat::BackgroundBrush));
  // Any weight of DemiBold or heavier counts as bold, because RTF has only on and off.
  run.Bold = format.fontWeight() >= QFont::DemiBold;
  run.Italic = format.fontItalic();
  run.Underline = format.fontUnderline();
  run.StrikeOut = format.fontStrikeOut();
  // A format without its own positive point size takes the document default, so unsized text
  // compares equal to the initial \fs and writes nothing.
  const double points = format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0
                            ? format.fontPointSize()
                            : defaultPoints;
  run.HalfPoints = HalfPointsOf(points);
  return run;
}

// Only what changed since the last run is written, as a rich edit control does.
QByteArray ChangedControls(const TRunProps& run, const TRunProps& written) {
  // The control words are concatenated without separators, because each starts with a backslash;
  // the caller adds the single ending space.
  QByteArray controls;
  if (run.Foreground != written.Foreground) {
    controls += "\\cf" + QByteArray::number(run.Foreground);
  }
  if (run.Background != written.Background) {
    controls += "\\highlight" + QByteArray::number(run.Background);
  }
  if (run.Bold != written.Bold) {
    controls += run.Bold ? "\\b" : "\\b0";
  }
  if (run.Italic != written.Italic) {
    controls += run.Italic ? "\\i" : "\\i0";
  }
  if (run.Underline != written.Underline) {
    controls += run.Underline ? "\\ul" : "\\ulnone";
  }
  if (run.StrikeOut != written.StrikeOut) {
    controls += run.StrikeOut ? "\\strike" : "\\strike0";
  }
  if (run.HalfPoints != written.HalfPoints) {
    controls += "\\fs" + QByteArray::number(run.HalfPoints);
  }
  return controls;
}

// The document's text, paragraph by paragraph; fills the colour table as it goes.
QByteArray DocumentBody(const QTextDocument& document, double defaultPoints, TColorTable& colors) {
  QByteArray body = "\\viewkind4\\uc1\\pard\\f0";
  // Holds the properties last written, starting from the defaults that the header and the opening
  // \fs establish.
  TRunProps written;
  written.HalfPoints = HalfPointsOf(defaultPoints);
  body += "\\fs" + QByteArray::number(written.HalfPoints) + ' ';
  // Every block, including the last one, ends in \par; fragments inside a block carry no paragraph
  // separators.
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) {
        continue;
      }
      const QTextCharFormat format = fragment.charFormat();
      // Images and other object fragments are skipped entirely, together with their placeholder
      // character.
      if (format.isImageFormat() || format.objectType() != QTextFormat::NoObject) {
        continue;
      }
      const TRunProps run = RunPropsOf(format, defaultPoints, colors);
      const QByteArray controls = ChangedControls(run, written);
      if (!controls.isEmpty()) {
        // The space ends the last control word; it is not part of the text.
        body += controls + ' ';
      }
      // Updated even when nothing was written, so the next comparison is always against the
      // current state.
      written = run;
      AppendText(body, fragment.text());
    }
    // \r\n is only for readability; the \par control word marks the paragraph.
    body += "\\par\r\n";
  }
  return body;
}

// The font and colour tables.
QByteArray DocumentHeader(const QFont& defaultFont, const TColorTable& colors) {
  // The family name goes into a \fonttbl entry that ends in ';', so every semicolon is removed
  // first.
  QString family = defaultFont.family();
  family.remove(u';');
  // An empty or blank family falls back to Arial so that the font entry is never empty.
  if (family.trimmed().isEmpty()) {
    family = QStringLiteral("Arial");
  }
  // Declares font 0 as the default with charset 0 and code page 1252, matching the fallback bytes
  // that AppendText chooses.
  QByteArray out =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 ";
  AppendText(out, family);
  // The colour table opens with a bare ';', the auto entry at index 0, so real colours start at 1
  // as TColorTable numbers them.
  out += ";}}\r\n{\\colortbl ;";
  for (const QRgb rgb : colors.Entries()) {
    out += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" + QByteArray::number(qGreen(rgb)) +
           "\\blue" + QByteArray::number(qBlue(rgb)) + ';';
  }
  out += "}\r\n";
  return out;
}

} // namespace

// Produces the header, then the body, then the closing brace.
QByteArray TRtfWriter::Write(const QTextDocument& document) {
  const QFont defaultFont = document.defaultFont();
  // A non-positive pointSizeF, as for a pixel-sized font, is replaced by 12 points.
  const double defaultPoints = defaultFont.pointSizeF() > 0 ? defaultFont.pointSizeF() : 12.0;
  TColorTable colors;
  // The body is built first because building it fills `colors`, which the header needs complete.
  const QByteArray body = DocumentBody(document, defaultPoints, colors);
  return DocumentHeader(defaultFont, colors) + body + "}\r\n";
}

} // namespace tessra
