#include "text/Emoticons.h"

#include "text/EmoticonCodeTree.h"

#include <array>
#include <vector>

namespace tessra {

namespace {

constexpr std::array<TEmoticonCode, 120> kEmoticonTable = {{
    {":-)", 0},   {":)", 0},    {"=)", 0},   {"=-)", 0},   {":o)", 0},  {"=o)", 0},  {":-]", 0},
    {":]", 0},    {"=]", 0},    {"=-]", 0},  {":o]", 0},   {"=o]", 0},  {":-}", 0},  {":}", 0},
    {"=}", 0},    {"=-}", 0},   {":o}", 0},  {"=o}", 0},   {":-D", 1},  {":D", 1},   {"=D", 1},
    {"=-D", 1},   {":oD", 1},   {"=oD", 1},  {";-)", 2},   {";)", 2},   {";o)", 2},  {";-]", 2},
    {";]", 2},    {";o]", 2},   {";-}", 2},  {";}", 2},    {";o}", 2},  {":-P", 3},  {":P", 3},
    {"=P", 3},    {"=-P", 3},   {":oP", 3},  {"=oP", 3},   {":-p", 3},  {":p", 3},   {"=p", 3},
    {"=-p", 3},   {":op", 3},   {"=op", 3},  {"8-)", 4},   {"8)", 4},   {"8o)", 4},  {"8-]", 4},
    {"8]", 4},    {"8o]", 4},   {"8-}", 4},  {"8}", 4},    {"8o}", 4},  {":-O", 5},  {":O", 5},
    {"=O", 5},    {"=-O", 5},   {":oO", 5},  {"=oO", 5},   {":-o", 5},  {":o", 5},   {"=o", 5},
    {"=-o", 5},   {":Oo", 5},   {"=Oo", 5},  {":-(", 6},   {":(", 6},   {"=(", 6},   {"=-(", 6},
    {":o(", 6},   {"=o(", 6},   {":-S", 7},  {":S", 7},    {"=S", 7},   {"=-S", 7},  {":oS", 7},
    {"=oS", 7},   {":-s", 7},   {":s", 7},   {"=s", 7},    {"=-s", 7},  {":os", 7},  {"=os", 7},
    {":-[", 8},   {":[", 8},    {"=[", 8},   {"=-[", 8},   {":o[", 8},  {"=o[", 8},  {":'-(", 9},
    {":'(", 9},   {"='(", 9},   {"='-(", 9}, {":'o(", 9},  {"='o(", 9}, {":-|", 10}, {":|", 10},
    {"=|", 10},   {"=-|", 10},  {":o|", 10}, {"=o|", 10},  {":-/", 10}, {":/", 10},  {"=/", 10},
    {"=-/", 10},  {":o/", 10},  {"=o/", 10}, {":-\\", 10}, {":\\", 10}, {"=\\", 10}, {"=-\\", 10},
    {":o\\", 10}, {"=o\\", 10}, {":-@", 11}, {":@", 11},   {"=@", 11},  {"=-@", 11}, {":o@", 11},
    {"=o@", 11},
}};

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

std::span<const TEmoticonCode> EmoticonTable() {
  return kEmoticonTable;
}

QString FirstEmoticonCode(int picture) {
  for (const TEmoticonCode& entry : kEmoticonTable) {
    if (entry.Picture == picture) {
      return QString::fromLatin1(entry.Code);
    }
  }
  return QString();
}

namespace {

char16_t AsciiLower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c;
}

// Whether `rest` starts with `ascii`, compared without case. Characters outside ASCII are left
// to Qt's case folding, which may match them to a letter.
bool StartsWithNoCase(QStringView rest, const char* ascii) {
  for (qsizetype k = 0; ascii[k] != 0; ++k) {
    if (k >= rest.size()) {
      return false;
    }
    const char16_t c = rest[k].unicode();
    if (c >= 0x80) {
      return rest.startsWith(QLatin1StringView(ascii), Qt::CaseInsensitive);
    }
    if (AsciiLower(c) != AsciiLower(char16_t(ascii[k]))) {
      return false;
    }
  }
  return true;
}

// The placeholder whose text starts at text[i], matched without case, or nullptr. The table
// order decides between texts that start at the same place ("&amp;" before "&"); texts that
// start at different places never overlap, so one scan gives what a pass per text would.
const TPlaceholder* PlaceholderAt(QStringView text, qsizetype i) {
  // The placeholders by the first character of their text in lower case, in table order.
  static const std::array<std::vector<const TPlaceholder*>, 128> kByFirst = [] {
    std::array<std::vector<const TPlaceholder*>, 128> byFirst;
    for (const TPlaceholder& placeholder : kPlaceholders) {
      byFirst[AsciiLower(char16_t(placeholder.Text[0]))].push_back(&placeholder);
    }
    return byFirst;
  }();
  const QStringView rest = text.sliced(i);
  const char16_t first = AsciiLower(rest[0].unicode());
  if (first >= kByFirst.size()) {
    return nullptr; // no character outside ASCII folds to the first one of a placeholder text
  }
  for (const TPlaceholder* placeholder : kByFirst[first]) {
    if (StartsWithNoCase(rest, placeholder->Text)) {
      return placeholder;
    }
  }
  return nullptr;
}

// Whether a placeholder text may start with `c`: "&", "<", ">" or the first letter of a scheme
// in either case. No character outside ASCII folds to any of these.
bool MayStartPlaceholder(char16_t c) {
  switch (c) {
  case u'&':
  case u'<':
  case u'>':
  case u'h':
  case u'H':
  case u'i':
  case u'I':
  case u'c':
  case u'C':
  case u't':
  case u'T':
    return true;
  default:
    return false;
  }
}

} // namespace

QString ProtectSpecials(const QString& text) {
  const QChar lead(kPlaceholderLead);
  QString result;
  result.reserve(text.size() + text.size() / 8);
  qsizetype copied = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    const TPlaceholder* placeholder = nullptr;
    if (c != kPlaceholderLead &&
        (!MayStartPlaceholder(c) || (placeholder = PlaceholderAt(text, i)) == nullptr)) {
      continue;
    }
    result += QStringView(text).sliced(copied, i - copied);
    result += lead;
    if (placeholder == nullptr) {
      result += lead; // a lead character of the text itself is doubled
      copied = i + 1;
      continue;
    }
    result += QChar(placeholder->Code);
    i += qsizetype(qstrlen(placeholder->Text)) - 1;
    copied = i + 1;
  }
  result += QStringView(text).sliced(copied);
  return result;
}

namespace {

// Appends `text` with the placeholders of ProtectSpecials turned back into their texts. One scan
// from the left reads each placeholder as a whole, so the doubled lead character and the
// placeholder after it can never be mistaken for each other.
void AppendRestored(QString& result, QStringView text) {
  const QChar lead(kPlaceholderLead);
  qsizetype copied = 0;
  for (qsizetype i = text.indexOf(lead); i >= 0 && i + 1 < text.size();
       i = text.indexOf(lead, i + 1)) {
    const char16_t code = text[i + 1].unicode();
    if (code == kPlaceholderLead) {
      result += text.sliced(copied, i + 1 - copied);
      copied = i + 2;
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
      continue; // a lone lead character stays as it is
    }
    result += text.sliced(copied, i - copied);
    result += QLatin1StringView(match->Text);
    copied = i + 2;
    ++i;
  }
  result += text.sliced(copied);
}

// Appends a part of protected text as it is, or restored.
void AppendPart(QString& result, QStringView part, bool restore) {
  if (restore) {
    AppendRestored(result, part);
  } else {
    result += part;
  }
}

// Appends `text` to `result` with every emoticon code replaced by its picture tag. No code can
// match inside an inserted tag: codes hold no quote, no space and no ">".
void AppendWithPictures(QString& result, QStringView text, bool restore) {
  static const TEmoticonCodeTree kTree(kEmoticonTable);
  static constexpr QLatin1StringView kPictureTags[kEmoticonPictureCount] = {
      QLatin1StringView("<img index=\"0\">"),  QLatin1StringView("<img index=\"1\">"),
      QLatin1StringView("<img index=\"2\">"),  QLatin1StringView("<img index=\"3\">"),
      QLatin1StringView("<img index=\"4\">"),  QLatin1StringView("<img index=\"5\">"),
      QLatin1StringView("<img index=\"6\">"),  QLatin1StringView("<img index=\"7\">"),
      QLatin1StringView("<img index=\"8\">"),  QLatin1StringView("<img index=\"9\">"),
      QLatin1StringView("<img index=\"10\">"), QLatin1StringView("<img index=\"11\">")};
  qsizetype copied = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!kTree.MayStart(text[i])) {
      continue;
    }
    qsizetype length = 0;
    const int entry = kTree.Match(text, i, length);
    if (entry < 0) {
      continue;
    }
    AppendPart(result, text.sliced(copied, i - copied), restore);
    result += kPictureTags[kEmoticonTable[std::size_t(entry)].Picture];
    i += length - 1;
    copied = i + 1;
  }
  AppendPart(result, text.sliced(copied), restore);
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
qsizetype AddressEnd(QStringView text, qsizetype i) {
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
bool AddressStartsAt(QStringView text, qsizetype i) {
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
  const QStringView rest = text.sliced(colon + 1);
  if (rest.startsWith(u"//")) {
    return true;
  }
  const QChar next = rest.front();
  if (next.isSpace() || next.unicode() < 0x20) {
    return false;
  }
  if (IsKnownScheme(text.sliced(i, colon - i))) {
    return true;
  }
  return next.unicode() < 0x80 && next.isLetterOrNumber() &&
         !QStringView(u"DPpOoSs8").contains(next);
}

// Appends text from outside tags to `result`, with pictures for the codes outside addresses.
void AppendOutsideAddresses(QString& result, QStringView text, bool restore) {
  qsizetype copied = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!AddressStartsAt(text, i)) {
      if (text[i].unicode() == kPlaceholderLead) {
        ++i; // a placeholder is read whole
      }
      continue;
    }
    const qsizetype end = AddressEnd(text, i);
    AppendWithPictures(result, text.sliced(copied, i - copied), restore);
    AppendPart(result, text.sliced(i, end - i), restore);
    copied = end;
    i = end - 1;
  }
  AppendWithPictures(result, text.sliced(copied), restore);
}

// InsertEmoticons, appending to `result`; with `restore` the placeholders are written back as
// their texts on the way, as RestoreSpecials would do afterwards.
void InsertInto(QString& result, const QString& text, bool restore) {
  // Codes are replaced only outside tags and addresses. Inside a tag ("<a hint="Sword (QL 8)">")
  // a picture tag would end the outer tag early and spill the rest of it onto the line as text;
  // inside an address it would cut the address short where the console finds it. In protected
  // text a tag runs from the "<" placeholder to the ">" placeholder; a doubled lead character is a
  // lead character of the message itself.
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
      AppendOutsideAddresses(result, QStringView(text).sliced(segment, i - segment), restore);
      segment = i;
      inTag = true;
      ++i;
    } else if (inTag && code == 0x1A) {
      AppendPart(result, QStringView(text).sliced(segment, i + 2 - segment), restore);
      segment = i + 2;
      inTag = false;
      ++i;
    }
  }
  const QStringView rest = QStringView(text).sliced(segment);
  if (inTag) {
    AppendPart(result, rest, restore);
  } else {
    AppendOutsideAddresses(result, rest, restore);
  }
}

} // namespace

QString InsertEmoticons(const QString& text) {
  QString result;
  result.reserve(text.size());
  InsertInto(result, text, false);
  return result;
}

QString RestoreSpecials(const QString& text) {
  QString result;
  result.reserve(text.size() + text.size() / 4);
  AppendRestored(result, text);
  return result;
}

QString InsertEmoticonsAndRestore(const QString& text) {
  QString result;
  result.reserve(text.size() + text.size() / 4);
  InsertInto(result, text, true);
  return result;
}

} // namespace tessra
