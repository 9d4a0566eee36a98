// The received-text transforms as they were before the one-pass scans: every placeholder, every
// emoticon code and every colour step replaced in a pass of its own, in table order. Slow, but
// plainly what the tables say; the equivalence test holds the scans to exactly its output.
#include "text/SequentialTransforms.h"

#include <array>

#include "text/ChatTextCodec.h"
#include "text/ColorCodes.h"
#include "text/Emoticons.h"

namespace tessra::sequential {

namespace {

constexpr char16_t kPlaceholderLead = 0x17;

struct TPlaceholder {
  const char* Text;
  char16_t Code;
};

// Protection order: the entities before their bare characters, then the link schemes.
// "https://" is protected like "http://": its ":/" would otherwise become a picture and break
// the address.
constexpr std::array<TPlaceholder, 12> kPlaceholders = {{
    {"&amp;", 0x1B},
    {"&lt;", 0x1C},
    {"&gt;", 0x1D},
    {"&", 0x18},
    {"<", 0x19},
    {">", 0x1A},
    {"http://", 0x1E},
    {"itemref://", 0x1F},
    {"charref://", 0x20},
    {"text://", 0x21},
    {"chatcmd://", 0x22},
    {"https://", 0x23},
}};

} // namespace

QString ProtectSpecials(const QString& text) {
  const QChar lead(kPlaceholderLead);
  QString result = text;
  result.replace(lead, QString(2, lead));
  for (const TPlaceholder& placeholder : kPlaceholders) {
    const QString replacement = QString(lead) + QChar(placeholder.Code);
    result.replace(QLatin1String(placeholder.Text), replacement, Qt::CaseInsensitive);
  }
  return result;
}

namespace {

QString ReplaceCodes(QString text) {
  for (const TEmoticonCode& entry : EmoticonTable()) {
    // No code can match inside an inserted tag: codes hold no quote, no space and no ">".
    text.replace(QLatin1String(entry.Code), QStringLiteral("<img index=\"%1\">").arg(entry.Picture),
                 Qt::CaseSensitive);
  }
  return text;
}

bool IsSchemeCharacter(QChar c) {
  return (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == QLatin1Char('+') ||
         c == QLatin1Char('-') || c == QLatin1Char('.');
}

bool IsSchemePlaceholder(char16_t code) {
  return code >= 0x1E && code <= 0x23;
}

// Schemes whose addresses need no "//" after the colon.
bool IsKnownScheme(QStringView scheme) {
  static constexpr QLatin1StringView kSchemes[] = {
      QLatin1StringView("mailto"), QLatin1StringView("news"),       QLatin1StringView("nntp"),
      QLatin1StringView("file"),   QLatin1StringView("javascript"), QLatin1StringView("vbscript"),
      QLatin1StringView("data"),   QLatin1StringView("about"),      QLatin1StringView("tel"),
      QLatin1StringView("sms"),    QLatin1StringView("urn"),        QLatin1StringView("magnet")};
  for (const QLatin1StringView known : kSchemes) {
    if (scheme.compare(known, Qt::CaseInsensitive) == 0) {
      return true;
    }
  }
  return false;
}

// Where the address starting at `i` ends: at a space, a quote, a control character or an
// escaped angle bracket. Ampersands (placeholders 18 and 1B hex) and the protected schemes belong
// to it.
qsizetype AddressEnd(const QString& text, qsizetype i) {
  for (; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.unicode() == kPlaceholderLead && i + 1 < text.size()) {
      const char16_t code = text[i + 1].unicode();
      if (code == 0x18 || code == 0x1B || IsSchemePlaceholder(code)) {
        ++i;
        continue;
      }
      return i;
    }
    if (c.isSpace() || c.unicode() < 0x20 || c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      return i;
    }
  }
  return i;
}

// Whether an address starts at `i` of protected text: a protected scheme ("http://" and the
// others), or a scheme name at the start of a word followed by ":" and either "//", the rest of a
// known address ("mailto:x", "file:/x"), or a letter or digit that begins no emoticon code
// ("gopher:host", where "lol:)" and "ok:D" stay smiles).
bool AddressStartsAt(const QString& text, qsizetype i) {
  const QChar c = text[i];
  if (c.unicode() == kPlaceholderLead) {
    return i + 1 < text.size() && IsSchemePlaceholder(text[i + 1].unicode());
  }
  if (c.unicode() >= 0x80 || !c.isLetter() || (i > 0 && IsSchemeCharacter(text[i - 1]))) {
    return false;
  }
  qsizetype colon = i + 1;
  while (colon < text.size() && IsSchemeCharacter(text[colon])) {
    ++colon;
  }
  if (colon + 1 >= text.size() || text[colon] != QLatin1Char(':')) {
    return false;
  }
  const QStringView rest = QStringView(text).sliced(colon + 1);
  if (rest.startsWith(u"//")) {
    return true;
  }
  const QChar next = rest.front();
  if (next.isSpace() || next.unicode() < 0x20) {
    return false;
  }
  if (IsKnownScheme(QStringView(text).sliced(i, colon - i))) {
    return true;
  }
  return next.unicode() < 0x80 && next.isLetterOrNumber() &&
         !QStringView(u"DPpOoSs8").contains(next);
}

// ReplaceCodes on text outside tags, leaving every address whole.
QString ReplaceCodesOutsideAddresses(const QString& text) {
  QString result;
  result.reserve(text.size());
  qsizetype copied = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!AddressStartsAt(text, i)) {
      if (text[i].unicode() == kPlaceholderLead) {
        ++i; // a placeholder is read whole
      }
      continue;
    }
    const qsizetype end = AddressEnd(text, i);
    result += ReplaceCodes(text.mid(copied, i - copied));
    result += QStringView(text).sliced(i, end - i);
    copied = end;
    i = end - 1;
  }
  result += ReplaceCodes(text.mid(copied));
  return result;
}

} // namespace

QString InsertEmoticons(const QString& text) {
  // Codes are replaced only outside tags and addresses. Inside a tag ("<a hint="Sword (QL 8)">")
  // a picture tag would end the outer tag early and spill the rest of it onto the line as text;
  // inside an address it would cut the address short where the console finds it. In protected
  // text a tag runs from the "<" placeholder to the ">" placeholder; a doubled lead character is a
  // lead character of the message itself.
  QString result;
  result.reserve(text.size());
  qsizetype segment = 0;
  bool inTag = false;
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i].unicode() != kPlaceholderLead) {
      continue;
    }
    const char16_t code = text[i + 1].unicode();
    if (code == kPlaceholderLead) {
      ++i;
    } else if (!inTag && code == 0x19) {
      result += ReplaceCodesOutsideAddresses(text.mid(segment, i - segment));
      segment = i;
      inTag = true;
      ++i;
    } else if (inTag && code == 0x1A) {
      result += text.mid(segment, i + 2 - segment);
      segment = i + 2;
      inTag = false;
      ++i;
    }
  }
  const QString rest = text.mid(segment);
  result += inTag ? rest : ReplaceCodesOutsideAddresses(rest);
  return result;
}

QString RestoreSpecials(const QString& text) {
  // One scan from the left reads each placeholder as a whole, so the doubled lead character of
  // ProtectSpecials and the placeholder after it can never be mistaken for each other.
  QString result;
  result.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].unicode() != kPlaceholderLead || i + 1 == text.size()) {
      result += text[i];
      continue;
    }
    const char16_t code = text[i + 1].unicode();
    if (code == kPlaceholderLead) {
      result += text[i];
      ++i;
      continue;
    }
    const TPlaceholder* match = nullptr;
    for (const TPlaceholder& placeholder : kPlaceholders) {
      if (placeholder.Code == code) {
        match = &placeholder;
        break;
      }
    }
    if (match == nullptr) {
      result += text[i];
      continue;
    }
    result += QLatin1String(match->Text);
    ++i;
  }
  return result;
}

namespace {

QString HexOf(std::uint32_t rgb) {
  return QStringLiteral("%1").arg(rgb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

QString FontTag(const QString& hex) {
  return QStringLiteral("</font><font color=\"#") + hex + QStringLiteral("\">");
}

// The table entry whose code starts at text[i], or nullptr. A lead character 10 hex is a code
// only together with a known second character; the character 11 hex is one by itself.
const TColorCodeEntry* CodeAt(QStringView text, qsizetype i) {
  const char16_t first = text[i].unicode();
  if (first == kReferenceColorCode) {
    return &ColorCodeTable().back();
  }
  if (first != kColorCodeLead || i + 1 >= text.size()) {
    return nullptr;
  }
  const char16_t second = text[i + 1].unicode();
  for (const TColorCodeEntry& entry : ColorCodeTable()) {
    if (entry.Code[0] == kColorCodeLead && entry.Code[1] == second) {
      return &entry;
    }
  }
  return nullptr;
}

qsizetype CodeLength(const TColorCodeEntry& entry) {
  return entry.Code[0] == kColorCodeLead ? 2 : 1;
}

// A lead character 10 hex as the last character is a code cut short; nothing can be shown for
// it, so it is dropped rather than written out as a control character.
bool IsTruncatedCode(QStringView text, qsizetype i) {
  return i + 1 == text.size() && text[i].unicode() == kColorCodeLead;
}

} // namespace

QString AdaptColors(const QString& text, const std::optional<QColor>& messageColor,
                    const std::optional<QColor>& backgroundColor) {
  // Codes are read in one scan from the left: a code is the lead character and the one after it,
  // so "10 10 00" is code 10 10 followed by the character 00, never the character 10 followed by
  // code 10 00.
  const QString messageFont =
      messageColor ? FontTag(ColorToHex(*messageColor)) : QStringLiteral("</font><font>");
  QString result;
  result.reserve(text.size());
  for (qsizetype i = 0; i < text.size();) {
    if (const TColorCodeEntry* entry = CodeAt(text, i)) {
      result += FontTag(HexOf(entry->Rgb));
      i += CodeLength(*entry);
    } else if (text[i].unicode() == kMessageColorCode) {
      result += messageFont;
      ++i;
    } else if (IsTruncatedCode(text, i)) {
      ++i;
    } else {
      result += text[i];
      ++i;
    }
  }

  result.remove(QStringLiteral("<font color='F0F0F0'>"), Qt::CaseInsensitive);

  if (backgroundColor && messageColor) {
    const QString background = ColorToHex(*backgroundColor);
    const QString visible =
        QStringLiteral("color=\"#") + ColorToHex(*messageColor) + QLatin1Char('"');
    result.replace(QStringLiteral("color=\"#") + background + QLatin1Char('"'), visible,
                   Qt::CaseInsensitive);
    result.replace(QStringLiteral("color='#") + background + QLatin1Char('\''), visible,
                   Qt::CaseInsensitive);
    result.replace(QStringLiteral("color=#") + background, visible, Qt::CaseInsensitive);
  }
  return result;
}

QString ReplaceLiterals(QByteArrayView received, const std::optional<QColor>& messageColor,
                        const std::optional<QColor>& backgroundColor, bool parseEmoticons) {
  QString text = DecodeChatText(received);
  text.replace(QLatin1String("&quot;"), QLatin1String("\""), Qt::CaseInsensitive);
  if (parseEmoticons) {
    text = RestoreSpecials(InsertEmoticons(ProtectSpecials(text)));
  }
  text = AdaptColors(text, messageColor, backgroundColor);
  text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
  text.remove(QLatin1Char('\r'));
  return text;
}

} // namespace tessra::sequential
