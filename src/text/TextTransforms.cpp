/*
 * Holds escaping, tag stripping and the two message pipelines: composed outgoing mark-up becomes
 * bytes through PrepareOutgoingText and EncodeChatText, and received bytes become console mark-up
 * through ReplaceLiterals. AppendEscaped is the single escaping table used by EscapeMarkup and
 * PrepareOutgoingText, so the entities PrepareOutgoingText turns back match those EscapeMarkup
 * produced. ReplaceLiterals runs its steps in a fixed order: decoding and unquoting, the reference
 * parsers, emoticons, colour adaptation and finally line breaks.
 */
#include "text/TextTransforms.h"

#include <algorithm>

#include "text/ChatTextCodec.h"
#include "text/ColorCodes.h"
#include "text/Emoticons.h"
#include "text/ReferenceParsers.h"

namespace tessra {

namespace {

// Case-insensitive match of what at position i; callers pass only positions found by indexOf, so i
// is inside the text.
bool StartsWithAt(const QString& text, qsizetype i, QLatin1String what) {
  return QStringView(text).sliced(i).startsWith(what, Qt::CaseInsensitive);
}

void AppendEscaped(QString& result, QChar c) {
  switch (c.unicode()) {
  case '&':
    result += QLatin1String("&amp;");
    break;
  case '<':
    result += QLatin1String("&lt;");
    break;
  case '>':
    result += QLatin1String("&gt;");
    break;
  case '"':
    result += QLatin1String("&quot;");
    break;
  default:
    result += c;
  }
}

// Every "&quot;", in any case, becomes a double quote.
QString UnquoteEntities(QString text) {
  const QLatin1StringView kQuot("&quot;");
  qsizetype i = text.indexOf(QLatin1Char('&'));
  if (i < 0) {
    return text;
  }
  QString result;
  result.reserve(text.size());
  qsizetype copied = 0;
  // copied marks where the text not yet copied begins; an "&" that does not start "&quot;" is
  // stepped over. Example: "a&QUOT;b" gives a"b.
  for (; i >= 0; i = text.indexOf(QLatin1Char('&'), i)) {
    if (!StartsWithAt(text, i, kQuot)) {
      ++i;
      continue;
    }
    result += QStringView(text).sliced(copied, i - copied);
    result += QLatin1Char('"');
    i += kQuot.size();
    copied = i;
  }
  result += QStringView(text).sliced(copied);
  return result;
}

// Each line feed becomes "<br>"; carriage returns are dropped.
QString BreaksToMarkup(QString text) {
  const auto isBreak = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
  const qsizetype feed = text.indexOf(QLatin1Char('\n'));
  const qsizetype ret = text.indexOf(QLatin1Char('\r'));
  if (feed < 0 && ret < 0) {
    return text;
  }
  qsizetype i = feed < 0 ? ret : ret < 0 ? feed : std::min(feed, ret);
  QString result;
  result.reserve(text.size() + text.size() / 16);
  // The loop runs one past the last character so that the tail after the last break is copied.
  // Example: "a\r\nb" copies "a", drops the "\r", writes "<br>" for the "\n", and at the end
  // copies "b", giving "a<br>b".
  for (qsizetype copied = 0; i <= text.size(); ++i) {
    if (i < text.size() && !isBreak(text[i])) {
      continue;
    }
    result += QStringView(text).sliced(copied, i - copied);
    if (i < text.size() && text[i] == QLatin1Char('\n')) {
      result += QLatin1StringView("<br>");
    }
    copied = i + 1;
  }
  return result;
}

} // namespace

QString EscapeMarkup(const QString& text) {
  QString result;
  result.reserve(text.size() + text.size() / 8);
  for (const QChar c : text) {
    AppendEscaped(result, c);
  }
  return result;
}

QString EscapeText(const QString& text) {
  QString out;
  out.reserve(text.size() + text.size() / 8);
  for (const QChar c : text) {
    if (c == QLatin1Char('&')) {
      out += QStringLiteral("&amp;");
    } else if (c == QLatin1Char('<')) {
      out += QStringLiteral("&lt;");
    } else if (c == QLatin1Char('>')) {
      out += QStringLiteral("&gt;");
    } else {
      out += c;
    }
  }
  return out;
}

QString StripTags(const QString& text) {
  QString result;
  result.reserve(text.size());
  qsizetype start = 0;
  // Each "<" is matched with the first ">" after it, so "<a<b>c" loses "<a<b>" and leaves "c".
  for (qsizetype open = text.indexOf(QLatin1Char('<')); open >= 0;
       open = text.indexOf(QLatin1Char('<'), start)) {
    const qsizetype close = text.indexOf(QLatin1Char('>'), open + 1);
    if (close < 0) {
      break;
    }
    result += QStringView(text).sliced(start, open - start);
    // With no ">" after an opening "<", the loop stops and everything from start onward, that "<"
    // included, is kept.
    start = close + 1;
  }
  result += QStringView(text).sliced(start);
  return result;
}

QByteArray PrepareOutgoingText(const QString& composed) {
  // One scan does what placeholders would do in three passes: the escaped entity names become
  // raw characters, everything else the user typed is escaped. Working without placeholders
  // means no typed control character can pass for one.
  const QLatin1String kLt("&lt;");
  const QLatin1String kGt("&gt;");
  const QLatin1String kQuot("&quot;");
  QString result;
  result.reserve(composed.size() + composed.size() / 8);
  // Example: "&lt;b&gt;x<y" becomes "<b>x&lt;y". "&amp;" is not one of the recognised names, so
  // its "&" is escaped again to "&amp;amp;".
  for (qsizetype i = 0; i < composed.size();) {
    if (composed[i] == QLatin1Char('&')) {
      if (StartsWithAt(composed, i, kLt)) {
        result += QLatin1Char('<');
        i += kLt.size();
        continue;
      }
      if (StartsWithAt(composed, i, kGt)) {
        result += QLatin1Char('>');
        i += kGt.size();
        continue;
      }
      if (StartsWithAt(composed, i, kQuot)) {
        result += QLatin1Char('"');
        i += kQuot.size();
        continue;
      }
    }
    AppendEscaped(result, composed[i]);
    ++i;
  }
  return EncodeChatText(result);
}

QString FormatClientTag(const QString& version) {
  // The version is inserted as it stands, without escaping.
  return QStringLiteral("<a type=chatclient version=") +
         (version.isEmpty() ? QStringLiteral("unknown") : version) +
         QStringLiteral(" href=Tessra>Tessra+</a>");
}

QString ClientTag() {
  // TESSRA_VERSION must be defined as a string when the file is compiled.
  return FormatClientTag(QStringLiteral(TESSRA_VERSION));
}

QByteArray ComposeOutgoingMessage(const QString& prefix, const QString& composed) {
  // The prefix is only encoded, never escaped, so the tags it contains go out as real tags.
  return EncodeChatText(prefix) + PrepareOutgoingText(composed);
}

QString ReplaceLiterals(QByteArrayView received, const TBlob* blob,
                        const std::optional<QColor>& messageColor,
                        const TReplaceLiteralsSettings& settings,
                        TReferenceParsers* referenceParsers) {
  // Stands in when no parsers are given; its virtual steps return the text unchanged.
  TReferenceParsers passThrough;
  TReferenceParsers& parsers = referenceParsers != nullptr ? *referenceParsers : passThrough;

  // Quotes are restored before the reference steps, so those parsers see attribute values with
  // real double quotes.
  QString text = UnquoteEntities(DecodeChatText(received));
  text = parsers.ParseStuff(text, blob);
  text = parsers.ParseNewItemReference(text);
  text = parsers.ParseNewCmdReference(text);
  if (settings.ParseEmoticons) {
    text = InsertEmoticonsAndRestore(ProtectSpecials(text));
  }
  // Line breaks are converted last, so line feeds left by any earlier step also become "<br>".
  return BreaksToMarkup(AdaptColors(text, messageColor, settings.BackgroundColor));
}

} // namespace tessra
