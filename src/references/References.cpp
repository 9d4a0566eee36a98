#include "references/References.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QHash>

#include "common/Trace.h"
#include "engine/BlobList.h"
#include "engine/VeyraBlob.h"
#include "references/ReferenceRequest.h"
#include "sound/VoicePlayer.h"
#include "text/ChatTextCodec.h"
#include "text/ClosingWalker.h"
#include "text/ColorCodes.h"
#include "text/DecimalNumber.h"
#include "text/TextTransforms.h"

namespace tessra {

namespace {

constexpr QStringView kLinkOpen = u"<a ";
constexpr QStringView kLinkClose = u"</a>";
constexpr QStringView kTagOpen = u"<";
constexpr QStringView kTagClose = u">";
constexpr QStringView kDisplayReference = u"Display reference";

bool IsQuote(QChar c) {
  return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// Where a fragment occurs in a text, for asking often whether a stretch of it holds one.
class TOccurrences {
public:
  TOccurrences(QStringView data, QStringView what) : Length(what.size()) {
    for (qsizetype at = data.indexOf(what); at >= 0; at = data.indexOf(what, at + 1)) {
      Positions.push_back(at);
    }
  }

  // Whether an occurrence lies wholly within [from, to).
  bool Within(qsizetype from, qsizetype to) const {
    const auto found = std::lower_bound(Positions.begin(), Positions.end(), from);
    return found != Positions.end() && *found + Length <= to;
  }

private:
  qsizetype Length;
  std::vector<qsizetype> Positions;
};

// Takes the first occurrence of `what` out of `line`.
void RemoveFirst(QString& line, QStringView what) {
  const qsizetype at = line.indexOf(what);
  if (at >= 0) {
    line.remove(at, what.size());
  }
}

// Takes "charref://" and the two "/"-terminated segments after it (as in "charref://1/1/") out
// of `line`; a segment without its "/" stays.
void RemoveCharRef(QString& line) {
  const QStringView scheme = u"charref://";
  const qsizetype at = line.indexOf(scheme);
  if (at < 0) {
    return;
  }
  qsizetype end = at + scheme.size();
  for (int segment = 0; segment < 2; ++segment) {
    const qsizetype slash = line.indexOf(QLatin1Char('/'), end);
    if (slash < 0) {
      break;
    }
    end = slash + 1;
  }
  line.remove(at, end - at);
}

// The visible text of a link: colour codes, then tags taken out.
QString LinkLabel(QStringView linkText) {
  return StripTags(StripColorCodes(linkText.toString()));
}

// A value without its enclosing quotes; a value that is not quoted on both ends stays whole.
QString Unquoted(const QString& value) {
  if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()) {
    return value.sliced(1, value.size() - 2);
  }
  return value;
}

// The message blob's markers in the visible text: the positions of the 11 hex characters before
// the first 12 hex character, and that one (-1 when there is none). A marker inside a tag (as in
// the colour codes of a reference's address, `<a href="charref://1/1/...">`) is part of the tag,
// not of the visible text. A tag runs from "<" to the ">" outside its quoted values; a "<" that
// no ">" ends is text.
struct TBlobMarkers {
  std::vector<qsizetype> Starts;
  qsizetype End = -1;
  bool StartAfterEnd = false; // an 11 hex only after the first 12 hex
};

TBlobMarkers FindBlobMarkers(QStringView text) {
  TClosingWalker tags(text, kTagOpen, {}, kTagClose);
  TBlobMarkers markers;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('<')) {
      if (const qsizetype tagEnd = tags.From(i); tagEnd > i) {
        i = tagEnd;
      }
    } else if (c == QChar(kReferenceColorCode)) {
      if (markers.End >= 0) {
        markers.StartAfterEnd = markers.Starts.empty();
        break;
      }
      markers.Starts.push_back(i);
    } else if (c == QChar(kMessageColorCode) && markers.End < 0) {
      markers.End = i;
      if (!markers.Starts.empty()) {
        break;
      }
    }
  }
  return markers;
}

// A quoted attribute value as the text it stands for: the entities a sender escapes its own
// characters with ("&lt;", "&gt;", "&amp;", any letter case) become those characters again, in
// one pass, so "&amp;lt;" stays "&lt;".
QString DecodeAttributeEntities(const QString& value) {
  if (!value.contains(QLatin1Char('&'))) {
    return value;
  }
  struct TEntity {
    QLatin1String Name;
    QChar Character;
  };
  const TEntity entities[] = {{QLatin1String("&lt;"), QLatin1Char('<')},
                              {QLatin1String("&gt;"), QLatin1Char('>')},
                              {QLatin1String("&amp;"), QLatin1Char('&')}};
  QString result;
  result.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    const TEntity* found = nullptr;
    if (value[i] == QLatin1Char('&')) {
      for (const TEntity& entity : entities) {
        if (QStringView(value).sliced(i).startsWith(entity.Name, Qt::CaseInsensitive)) {
          found = &entity;
          break;
        }
      }
    }
    if (found == nullptr) {
      result += value[i];
      continue;
    }
    result += found->Character;
    i += found->Name.size() - 1;
  }
  return result;
}

} // namespace

bool IsPlainStyleLine(QStringView line) {
  const qsizetype equals = line.indexOf(QLatin1Char('='));
  if (equals < 0) {
    return false;
  }
  const QStringView value = line.sliced(equals + 1);
  if (value.size() < 2 || !IsQuote(value.front()) || value.back() != value.front()) {
    return false;
  }
  for (const QChar c : value.sliced(1, value.size() - 2)) {
    if (IsQuote(c) || c == QLatin1Char('<') || c == QLatin1Char('>')) {
      return false;
    }
  }
  return true;
}

qsizetype FindClosing(QStringView data, QStringView open, QStringView alternative,
                      QStringView close) {
  const qsizetype start = open.isEmpty() ? -1 : data.indexOf(open);
  if (start < 0) {
    return -1;
  }
  TClosingWalker walker(data, open, alternative, close);
  return walker.From(start);
}

QStringList ExtractLinkAttributes(QStringView tagText, bool* unterminated) {
  if (unterminated != nullptr) {
    *unterminated = false;
  }
  QStringList lines;
  for (const QStringView name : {QStringView(u"style"), QStringView(u"href")}) {
    const QString key = QLatin1Char(' ') + name.toString() + QLatin1Char('=');
    const qsizetype at = tagText.indexOf(key);
    if (at < 0) {
      continue;
    }
    const qsizetype valueStart = at + key.size();
    if (valueStart >= tagText.size()) {
      continue; // nothing after the "=": an unquoted value with no space after it
    }
    QString value;
    const QChar first = tagText[valueStart];
    if (IsQuote(first)) {
      const QStringView fromName = tagText.sliced(at + 1);
      const QChar quote[1] = {first};
      const QStringView quoteText(quote, 1);
      const qsizetype close = FindClosing(fromName, quoteText, u"=", quoteText);
      if (close < 0) {
        if (unterminated != nullptr) {
          *unterminated = true;
        }
        return lines;
      }
      const qsizetype valueInName = valueStart - (at + 1);
      value = fromName.sliced(valueInName, close - valueInName + 1).toString();
    } else {
      const qsizetype space = tagText.indexOf(QLatin1Char(' '), valueStart);
      if (space < 0) {
        continue;
      }
      value = tagText.sliced(valueStart, space - valueStart).toString();
    }
    QString line = name.toString() + QLatin1Char('=') + value;
    RemoveFirst(line, u"text://");
    RemoveCharRef(line);
    lines.append(line);
  }
  return lines;
}

namespace {

// What the opening tag of a text link says.
struct TLinkAttributes {
  QString Style; // the whole "style=..." attribute, empty when there is none
  QString Href;  // the value, as written
};

// Nothing when a value never ends or there is no href.
std::optional<TLinkAttributes> ReadLinkAttributes(QStringView tagText) {
  bool unterminated = false;
  const QStringList lines = ExtractLinkAttributes(tagText, &unterminated);
  if (unterminated) {
    return std::nullopt;
  }
  TLinkAttributes attributes;
  bool hasHref = false;
  for (const QString& line : lines) {
    if (line.startsWith(u"style=")) {
      attributes.Style = line;
    } else if (line.startsWith(u"href=")) {
      attributes.Href = line.sliced(5);
      hasHref = true;
    }
  }
  if (!hasHref) {
    return std::nullopt;
  }
  return attributes;
}

} // namespace

TReferences::TReferences(TBlobList& blobs, TReferenceRequest& request, TVoicePlayer* voice)
    : Blobs(blobs), Request(request), Voice(voice) {}

QString TReferences::ReferenceLinkStart(const QString& key, const QString& hint) {
  QString safeHint = hint;
  safeHint.remove(QLatin1Char('"'));
  safeHint.remove(QLatin1Char('<'));
  safeHint.remove(QLatin1Char('>'));
  return QStringLiteral("<a name=\"reflink\" hint=\"") + safeHint + QStringLiteral("\" params=\"") +
         key + QStringLiteral("\">");
}

QString TReferences::AddTextReference(const QString& text) {
  const TTextBlob blob(EncodeChatBytes(text));
  const QString key = Blobs.AddBlob(blob);
  if (!key.isEmpty() && Request.Take(MessageSender)) {
    TraceApp(QStringLiteral("Reference request answered by ") + MessageSender);
    if (OnShowTextReference) {
      OnShowTextReference(this, blob);
    }
  }
  return key;
}

QString TReferences::ParseReferences(const QString& text, const TBlob* blob) {
  if (blob == nullptr) {
    return text;
  }
  if (const auto* voice = dynamic_cast<const TVoiceBlob*>(blob)) {
    if (Voice != nullptr) {
      Voice->Play(*voice);
    }
    return text;
  }
  const auto* item = dynamic_cast<const TItemBlob*>(blob);
  if (item == nullptr && dynamic_cast<const TTextBlob*>(blob) == nullptr &&
      dynamic_cast<const TUnknownBlob*>(blob) == nullptr) {
    // The list keeps nothing else (offline message lists), so a link would lead nowhere.
    return text;
  }
  const TBlobMarkers markers = FindBlobMarkers(text);
  const qsizetype end = markers.End;
  if (end < 0 || markers.StartAfterEnd) {
    return text;
  }
  const qsizetype start = markers.Starts.empty() ? -1 : markers.Starts.front();
  const qsizetype labelFrom = start < 0 ? 0 : start + 1;
  const QString hint = item != nullptr
                           ? QStringLiteral("ItemDB: ") +
                                 LinkLabel(QStringView(text).sliced(labelFrom, end - labelFrom))
                           : kDisplayReference.toString();
  const QString key = Blobs.AddBlob(*blob);
  if (key.isEmpty()) {
    return text;
  }
  const QString linkStart = ReferenceLinkStart(key, hint);
  QString head;
  if (start < 0) {
    head = linkStart + text.first(end);
  } else {
    qsizetype copied = 0;
    for (const qsizetype marker : markers.Starts) {
      head += QStringView(text).sliced(copied, marker - copied);
      head += linkStart;
      copied = marker + 1;
    }
    head += QStringView(text).sliced(copied, end - copied);
  }
  head += kLinkClose;
  head += QStringView(text).sliced(end + 1);
  return head;
}

QString TReferences::ParseNewImgReference(const QString& text) {
  const QStringView kImage = u"<img src=";
  QString result;
  qsizetype copied = 0;
  for (qsizetype at = text.indexOf(kImage); at >= 0; at = text.indexOf(kImage, copied)) {
    const qsizetype close = text.indexOf(QLatin1Char('>'), at + kImage.size());
    if (close < 0) {
      break; // an unterminated picture tag stays as it is
    }
    result += QStringView(text).sliced(copied, at - copied);
    result += QLatin1String("[x]");
    copied = close + 1;
  }
  if (copied == 0) {
    return text;
  }
  result += QStringView(text).sliced(copied);
  return result;
}

// The reference link that stands for a text link: its address becomes a stored text reference,
// a plain style of the link is kept; empty when the address holds no reference.
QString TReferences::TextReferenceLink(const QString& href, const QString& style,
                                       QStringView label) {
  const QString key = AddTextReference(DecodeAttributeEntities(Unquoted(href)));
  if (key.isEmpty()) {
    return {};
  }
  QString link = ReferenceLinkStart(key, kDisplayReference.toString());
  if (!style.isEmpty() && IsPlainStyleLine(style)) {
    link.insert(link.size() - 1, QLatin1Char(' ') + style);
  }
  return link + LinkLabel(label) + kLinkClose.toString();
}

QString TReferences::ParseNewTextReference(const QString& text) {
  const QStringView data(text);
  TClosingWalker links(data, kLinkOpen, {}, kLinkClose, TQuoteScope::InsideTags);
  TClosingWalker tags(data, kTagOpen, {}, kTagClose);
  const TOccurrences hrefAt(data, u"href=");
  const TOccurrences textAt(data, u"text://");
  const TOccurrences charrefAt(data, u"charref://");
  const TOccurrences hrefAttributeAt(data, u" href=");
  QHash<QString, QString> converted; // case-folded link -> its reference link
  QString result;
  qsizetype copied = 0;
  for (qsizetype at = data.indexOf(kLinkOpen); at >= 0; at = data.indexOf(kLinkOpen, at + 1)) {
    const qsizetype close = links.From(at);
    if (close < 0) {
      // No "</a>" closes it: the search goes on after its opening tag (a "<a " inside a quoted
      // value of the tag is no link), or with the next "<a " when the tag never ends either.
      if (const qsizetype tagEnd = tags.From(at); tagEnd > at) {
        at = tagEnd;
      }
      continue;
    }
    const qsizetype linkEnd = close + kLinkClose.size();
    const QStringView link = data.sliced(at, linkEnd - at);
    if (!hrefAt.Within(at, linkEnd) ||
        (!textAt.Within(at, linkEnd) && !charrefAt.Within(at, linkEnd))) {
      continue;
    }
    const qsizetype tagEnd = tags.From(at);
    if (tagEnd < 0 || tagEnd >= linkEnd) {
      continue; // the opening tag never ends
    }
    if (tagEnd + 1 > close || !hrefAttributeAt.Within(at + 2, tagEnd)) {
      continue; // no href attribute in the opening tag
    }
    const std::optional<TLinkAttributes> attributes =
        ReadLinkAttributes(data.sliced(at + 2, tagEnd - at - 2));
    if (!attributes) {
      continue;
    }
    // Only links that are converted are folded: their stretches never overlap.
    const QString folded = link.toString().toCaseFolded();
    QString replacement = converted.value(folded);
    if (replacement.isEmpty()) {
      replacement = TextReferenceLink(attributes->Href, attributes->Style,
                                      data.sliced(tagEnd + 1, close - tagEnd - 1));
      if (replacement.isEmpty()) {
        continue;
      }
      converted.insert(folded, replacement);
    }
    result += data.sliced(copied, at - copied);
    result += replacement;
    copied = linkEnd;
    at = linkEnd - 1; // the search goes on after the converted link
  }
  if (copied == 0) {
    return text;
  }
  result += data.sliced(copied);
  return result;
}

QString TReferences::ParseNewItemReference(const QString& text) {
  QString current = text;
  for (const QChar quote : {QLatin1Char('"'), QLatin1Char('\'')}) {
    const QString opening = QStringLiteral("<a href=") + quote + QStringLiteral("itemref:");
    const QStringView data(current);
    QHash<QString, QString> converted;
    QString result;
    qsizetype copied = 0;
    for (qsizetype at = data.indexOf(opening); at >= 0;) {
      const qsizetype close = data.indexOf(kLinkClose, at + opening.size());
      if (close < 0) {
        break;
      }
      const qsizetype linkEnd = close + kLinkClose.size();
      const QStringView link = data.sliced(at, linkEnd - at);
      const QString folded = link.toString().toCaseFolded();
      QString replacement = converted.value(folded);
      if (replacement.isEmpty()) {
        // "//low/high/ql" + quote + ">", every piece before the "</a>".
        const auto before = [close](qsizetype position) {
          return position >= 0 && position < close;
        };
        const qsizetype slashes = data.indexOf(u"//", at + opening.size());
        const qsizetype first = before(slashes) ? data.indexOf(QLatin1Char('/'), slashes + 2) : -1;
        const qsizetype second = before(first) ? data.indexOf(QLatin1Char('/'), first + 1) : -1;
        const qsizetype tagEnd = before(second) ? data.indexOf(QLatin1Char('>'), second + 1) : -1;
        if (before(tagEnd) && tagEnd - 1 >= second + 1) {
          const auto lowId =
              DecimalNumber(data.sliced(slashes + 2, first - slashes - 2), INT32_MIN, INT32_MAX);
          const auto hiId =
              DecimalNumber(data.sliced(first + 1, second - first - 1), INT32_MIN, INT32_MAX);
          // A quality level is any number: only received blobs carry it in one byte.
          const auto ql =
              DecimalNumber(data.sliced(second + 1, tagEnd - 1 - second - 1), INT32_MIN, INT32_MAX);
          if (lowId && hiId && ql) {
            const TItemBlob blob{std::int32_t(*lowId), std::int32_t(*hiId), std::int32_t(*ql)};
            const QString key = Blobs.AddBlob(blob);
            if (!key.isEmpty()) {
              const QString label = LinkLabel(data.sliced(tagEnd + 1, close - tagEnd - 1));
              replacement = ReferenceLinkStart(key, QStringLiteral("ItemDB: ") + label) + label +
                            kLinkClose.toString();
              converted.insert(folded, replacement);
            }
          }
        }
      }
      if (!replacement.isEmpty()) {
        result += data.sliced(copied, at - copied);
        result += replacement;
        copied = linkEnd;
      }
      at = data.indexOf(opening, linkEnd);
    }
    if (copied > 0) {
      result += data.sliced(copied);
      current = result;
    }
  }
  return current;
}

QString TReferences::ParseNewCmdReference(const QString& text) {
  QString current = text;
  for (const QChar quote : {QLatin1Char('"'), QLatin1Char('\'')}) {
    const QString opening = QStringLiteral("<a href=") + quote + QStringLiteral("chatcmd://");
    const QString tagEnd = QString(quote) + QLatin1Char('>');
    const QStringView data(current);
    QHash<QString, QString> converted;
    QString result;
    qsizetype copied = 0;
    for (qsizetype at = data.indexOf(opening); at >= 0;) {
      const qsizetype close = data.indexOf(kLinkClose, at + opening.size());
      if (close < 0) {
        break;
      }
      const qsizetype linkEnd = close + kLinkClose.size();
      const QStringView link = data.sliced(at, linkEnd - at);
      const QString folded = link.toString().toCaseFolded();
      QString replacement = converted.value(folded);
      const qsizetype commandStart = at + opening.size();
      const qsizetype commandEnd = data.indexOf(tagEnd, commandStart);
      if (replacement.isEmpty() && commandEnd >= 0 && commandEnd < close) {
        // The command is only shown; nothing here ever runs it.
        const QString key =
            AddTextReference(data.sliced(commandStart, commandEnd - commandStart).toString());
        if (!key.isEmpty()) {
          const qsizetype labelStart = commandEnd + tagEnd.size();
          replacement = ReferenceLinkStart(key, kDisplayReference.toString()) +
                        LinkLabel(data.sliced(labelStart, close - labelStart)) +
                        kLinkClose.toString();
          converted.insert(folded, replacement);
        }
      }
      if (!replacement.isEmpty()) {
        result += data.sliced(copied, at - copied);
        result += replacement;
        copied = linkEnd;
      }
      at = data.indexOf(opening, linkEnd);
    }
    if (copied > 0) {
      result += data.sliced(copied);
      current = result;
    }
  }
  return current;
}

} // namespace tessra
