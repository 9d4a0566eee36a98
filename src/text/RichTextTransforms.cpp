/*
 * Turns a rich-text document into outgoing strings by walking its characters together with their
 * colours. RichTextToMarkup wraps colour runs in escaped font tags and, when a reference document
 * is attached, turns runs in the reference colour into escaped charref links. RichTextToColorCodes
 * writes game colour codes where the colour changes. Both rely on ForEachColoredChar, which
 * flattens the document into characters paired with a 24-bit RGB value, and on TextColorOf, which
 * picks each character's colour.
 */
#include "text/RichTextTransforms.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

#include "text/ColorCodes.h"
#include "text/TextTransforms.h"

namespace tessra {

namespace {

// Drops the alpha byte, so two colours that differ only in transparency compare equal and match
// the plain RGB constants.
QRgb RgbOf(const QColor& color) {
  return color.rgb() & 0xFFFFFFu;
}

// Calls visit(character, 0xRRGGBB) for every character of the document's plain text. Paragraph
// and line separators are written as LF; embedded objects (U+FFFC) have no text and are skipped.
template <typename TVisit>
void ForEachColoredChar(const QTextDocument& document, const QColor& defaultColor, TVisit&& visit) {
  bool firstBlock = true;
  // The line feed between blocks takes the colour of the last visible character, so a block
  // boundary never counts as a colour change; before any character that colour is the default.
  QRgb last = RgbOf(defaultColor);
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (!firstBlock) {
      visit(QChar(u'\n'), last);
    }
    firstBlock = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) {
        continue;
      }
      const QRgb color = RgbOf(TextColorOf(fragment.charFormat(), defaultColor));
      for (const QChar c : fragment.text()) {
        // Object replacement characters are skipped without updating last, so an image cannot
        // change the colour given to the next separator.
        if (c == QChar::ObjectReplacementCharacter) {
          continue;
        }
        last = color;
        visit(c == QChar::LineSeparator || c == QChar::ParagraphSeparator ? QChar(u'\n') : c,
              color);
      }
    }
  }
}

QString FontStart(QRgb color) {
  return QStringLiteral("<font color=\"#") + ColorToHex(QColor::fromRgb(color)) +
         QStringLiteral("\">");
}

} // namespace

QColor TextColorOf(const QTextCharFormat& format, const QColor& defaultColor) {
  if (!format.hasProperty(QTextFormat::ForegroundBrush)) {
    return defaultColor;
  }
  const QBrush brush = format.foreground();
  if (brush.style() == Qt::NoBrush || !brush.color().isValid()) {
    return defaultColor;
  }
  return brush.color();
}

QString RichTextToMarkup(const QTextDocument& input, const QColor& defaultColor,
                         const QTextDocument* attachment) {
  const QRgb defaultRgb = RgbOf(defaultColor);
  QRgb current = defaultRgb;
  QRgb previous = defaultRgb;
  bool fontOpen = false;
  bool inReference = false;
  QString referenceText;
  bool referenceRead = false;
  QString output;

  // Example with attachment: default "a", red "b", reference "c", default "d" gives a, then font
  // red and b, then the link opening and c, then at "d" the closing a tag (current goes back to
  // red), then the closing font tag and d.
  ForEachColoredChar(input, defaultColor, [&](QChar c, QRgb color) {
    // Leaving a reference run restores the colour that was current before it, and the code below
    // may then close or switch the font that is still open around the link.
    if (color != current && inReference) {
      // A reference run ends; the colour before it is still open around it.
      output += EscapeMarkup(QStringLiteral("</a>"));
      inReference = false;
      current = previous;
    }
    if (color != current) {
      if (color == defaultRgb) {
        if (fontOpen) {
          output += EscapeMarkup(QStringLiteral("</font>"));
          fontOpen = false;
        }
        current = color;
      } else if (attachment != nullptr && color == kReferenceColor) {
        // The attachment is converted once and reused for every reference run in the line.
        if (!referenceRead) {
          referenceText = ReferenceToColorCodes(*attachment, defaultColor);
          referenceRead = true;
        }
        output += EscapeMarkup(QStringLiteral("<a href=\"charref://1/1/"));
        output += referenceText;
        output += EscapeMarkup(QStringLiteral("\">"));
        inReference = true;
        previous = current;
        current = color;
      } else {
        if (fontOpen) {
          output += EscapeMarkup(QStringLiteral("</font>"));
        }
        output += EscapeMarkup(FontStart(color));
        fontOpen = true;
        previous = current;
        current = color;
      }
    }
    output += c;
  });

  if (inReference) {
    output += EscapeMarkup(QStringLiteral("</a>"));
  }
  if (fontOpen) {
    output += EscapeMarkup(QStringLiteral("</font>"));
  }
  return output;
}

QString RichTextToColorCodes(const QTextDocument& document, const QColor& defaultColor) {
  const QRgb defaultRgb = RgbOf(defaultColor);
  QRgb current = defaultRgb;
  QString output;
  ForEachColoredChar(document, defaultColor, [&](QChar c, QRgb color) {
    // A colour with no code leaves current unchanged, so the text keeps the last written code, and
    // a later return to that colour writes nothing.
    if (color != current) {
      if (color == defaultRgb) {
        current = color;
        output += QChar(kMessageColorCode);
      } else if (const QString code = FindTextColorCode(QColor::fromRgb(color)); !code.isEmpty()) {
        current = color;
        output += code;
      }
    }
    output += c;
  });
  return output;
}

QString ReferenceToColorCodes(const QTextDocument& attachment, const QColor& defaultColor) {
  return RichTextToColorCodes(attachment, defaultColor);
}

QString ReferenceToColorCodes(const QByteArray& stored, const TRichTextLoader& load,
                              const QColor& defaultColor) {
  QTextDocument document;
  // An unset loader or a failing one gives an empty string; the document exists only inside this
  // call.
  if (!load || !load(stored, document)) {
    return QString();
  }
  return RichTextToColorCodes(document, defaultColor);
}

} // namespace tessra
