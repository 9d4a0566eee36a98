/*
 * Folds one console line's parsed elements into compact 16-byte elements, one text store per line
 * and a side table of 32-bit words, and reads texts, links and fonts back out of them. Assign
 * clears all three stores and has ReserveTexts pick the store's width before any text is stored,
 * because every offset and length is counted in characters of that width. It then routes text
 * through AddTextPieces into Store, and links and fonts through AddLink and AddFont, which append
 * words to Side and leave their index in the element's Data. Link and Font hand out copies of
 * their strings. Assign ends with ResetLayout, so a refilled line is always measured again.
 */
#include "console/MessageNode.h"

#include <algorithm>
#include <limits>

#include "text/ControlCharacters.h"

namespace tessra {

namespace {

// The hint URL detection gives each address it turns into a link; such hints are not stored but
// made again from the address when asked for.
QString DerivedUrlHint(const QString& address) {
  if (address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
    return QLatin1String("Open ") + address + QLatin1String(" in default browser");
  }
  if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
    return QLatin1String("Send email to ") + address + QLatin1String(" via default mail client");
  }
  if (address.startsWith(QLatin1String("news://"), Qt::CaseInsensitive)) {
    return QLatin1String("Read news from ") + address + QLatin1String(" in default news client");
  }
  return QString();
}

// The top byte holds the kind (0 none, 1 RGB, 2 system, 3 default) and the low 24 bits the value,
// so RGB 0x123456 packs to 0x01123456 and the default colour to 0x03000000.
std::uint32_t PackColor(TColorValue color) {
  switch (color.Kind()) {
  case TColorKind::None:
    return 0;
  case TColorKind::Rgb:
    return (1u << 24) | color.Rgb();
  case TColorKind::System:
    return (2u << 24) | std::uint32_t(color.SystemIndex());
  case TColorKind::Default:
    return 3u << 24;
  }
  return 0;
}

// Reverses PackColor by the top byte; a top byte of 0 or above 3 gives None, and a system colour
// reads back only its low byte.
TColorValue UnpackColor(std::uint32_t packed) {
  switch (packed >> 24) {
  case 1:
    return TColorValue::FromRgb(packed & 0xFFFFFFu);
  case 2:
    return TColorValue::FromSystem(int(packed & 0xFFu));
  case 3:
    return TColorValue::Default();
  default:
    return TColorValue::None();
  }
}

// Words up to this length stay whole; longer ones are kept in pieces of kPieceLength.
constexpr qsizetype kWholeWordLength = 32;
constexpr qsizetype kPieceLength = 8;

// The length of the piece of `text` that starts at `at`. A piece never ends inside a surrogate
// pair or before a combining mark, so that each piece is drawn as the whole word would be.
qsizetype PieceLength(const QString& text, qsizetype at) {
  // Trace for a 41-character word: the pieces start at 0, 8, 16, 24 and 32 and are 8 long, and the
  // one at 40 is the 1 character left. A text of at most 32 characters is one piece, capped at
  // 0xFFFF so it fits the 16-bit Length.
  const qsizetype rest = text.size() - at;
  if (text.size() <= kWholeWordLength || rest <= kPieceLength) {
    return std::min<qsizetype>(rest, 0xFFFF);
  }
  qsizetype end = at + kPieceLength;
  // Moves the end past low surrogates and combining marks, so a piece may be longer than
  // kPieceLength but never splits a character from its mark.
  while (end < text.size() && end - at < 0xFFFF &&
         (text[end].isLowSurrogate() || text[end].isMark())) {
    ++end;
  }
  return end - at;
}

} // namespace

std::uint32_t TMessageNode::Store(QStringView text) {
  // An empty text appends nothing; the 0 it returns is harmless because Stored returns an empty
  // string for any length of 0.
  if (text.isEmpty()) {
    return 0;
  }
  QByteArray encoded;
  // Wide stores the raw UTF-16 units, two bytes per character; otherwise each character is its
  // Latin-1 byte, which ReserveTexts made sure is possible.
  if (Wide) {
    encoded = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  } else {
    encoded = text.toLatin1();
  }
  const qsizetype unit = Wide ? 2 : 1;
  // Only a suffix of the whole store is shared. After "abc" is stored at 0, Store("bc") returns 1
  // and appends nothing.
  if (Texts.endsWith(encoded)) {
    return static_cast<std::uint32_t>((Texts.size() - encoded.size()) / unit);
  }
  const auto offset = static_cast<std::uint32_t>(Texts.size() / unit);
  Texts += encoded;
  return offset;
}

QString TMessageNode::Stored(std::uint32_t offset, std::uint32_t length) const {
  const qsizetype unit = Wide ? 2 : 1;
  // The bound is summed in qsizetype so two large 32-bit values cannot wrap past the check; an
  // out-of-range or empty request gives an empty string.
  if (length == 0 || (qsizetype(offset) + qsizetype(length)) * unit > Texts.size()) {
    return QString();
  }
  if (Wide) {
    // The result points into Texts without copying, so it is valid only until Texts is cleared or
    // reallocated by the next Assign.
    return QString::fromRawData(reinterpret_cast<const QChar*>(Texts.constData()) + offset,
                                qsizetype(length));
  }
  return QString::fromLatin1(Texts.constData() + offset, qsizetype(length));
}

QString TMessageNode::Copied(std::uint32_t offset, std::uint32_t length) const {
  QString text = Stored(offset, length);
  // Detaching makes a string built on raw data take a copy of its own, so it outlives the store.
  text.detach();
  return text;
}

namespace {

bool IsLatin1(const QString& text) {
  for (QChar c : text) {
    if (c.unicode() > 0xFF) {
      return false;
    }
  }
  return true;
}

std::uint32_t LengthOf(const QString& text) {
  return static_cast<std::uint32_t>(
      std::min<qsizetype>(text.size(), std::numeric_limits<std::uint32_t>::max()));
}

} // namespace

// Clearing Texts and Side first makes every offset start at 0, and ReserveTexts must run before
// the loop because Store relies on the Wide it sets.
void TMessageNode::Assign(const std::vector<TMessageElement>& parsed) {
  Items.clear();
  Side.clear();
  Texts.clear();
  ReserveTexts(parsed);
  Items.reserve(parsed.size());
  for (const TMessageElement& element : parsed) {
    TNodeElement item;
    item.Kind = element.Kind;
    // Only style, blink and no-select come from the parser; the selected, joined and found bits
    // start clear.
    item.Flags = static_cast<std::uint8_t>((element.Style & TNodeElement::kStyleMask) |
                                           (element.Blink ? TNodeElement::kBlink : 0) |
                                           (element.NoSelect ? TNodeElement::kNoSelect : 0));
    switch (element.Kind) {
    case ekText:
      AddTextPieces(item, element.Text);
      break;
    case ekImage:
    case ekColumn:
    case ekRule:
      item.Data = static_cast<std::uint32_t>(element.Value);
      break;
    case ekLinkStart:
      item.Data = AddLink(element);
      break;
    case ekFontStart:
      item.Data = AddFont(element);
      break;
    default:
      break;
    }
    // For ekText this is the last piece, because AddTextPieces has already pushed the earlier
    // ones, so the pieces stay in order.
    Items.push_back(item);
  }
  // Sharing in Store can leave reserved bytes unused; squeezing and shrinking give them back,
  // since a line is kept long after it is built.
  Texts.squeeze();
  Side.shrink_to_fit();
  Items.shrink_to_fit();
  ResetLayout();
}

void TMessageNode::ReserveTexts(const std::vector<TMessageElement>& parsed) {
  // Size the text store once; sharing only makes it smaller.
  qsizetype textSize = 0;
  Wide = false;
  for (const TMessageElement& element : parsed) {
    textSize += element.Text.size() + element.Params().size() + element.Hint().size();
    // One character above Latin-1 in any text, params or hint of the line makes every text of the
    // line UTF-16.
    if (!Wide &&
        !(IsLatin1(element.Text) && IsLatin1(element.Params()) && IsLatin1(element.Hint()))) {
      Wide = true;
    }
  }
  // textSize counts characters, so it is doubled for the two-byte form.
  Texts.reserve(textSize * (Wide ? 2 : 1));
}

void TMessageNode::AddTextPieces(TNodeElement& item, const QString& source) {
  // A long word goes into pieces, so that it can break across rows where it is wider than the
  // console; every piece after the first is joined to the one before it. The last piece is left
  // in `item` for the caller to add.
  const QString text = EscapeControlCharacters(source);
  qsizetype at = 0;
  // The loop runs at least once, so an empty text still yields one element with Data 0 and Length
  // 0.
  do {
    const qsizetype piece = PieceLength(text, at);
    // Each piece copies the element's kind and style flags; only Data, Length and kJoined differ.
    TNodeElement part = item;
    part.Data = Store(QStringView(text).mid(at, piece));
    part.Length = static_cast<std::uint16_t>(piece);
    if (at > 0) {
      part.Flags |= TNodeElement::kJoined;
    }
    at += piece;
    if (at < text.size()) {
      Items.push_back(part);
    } else {
      item = part;
    }
  } while (at < text.size());
}

std::uint32_t TMessageNode::AddLink(const TMessageElement& element) {
  const auto at = static_cast<std::uint32_t>(Side.size());
  const QString& params = element.Params();
  const QString& hint = element.Hint();
  const bool derived = !hint.isEmpty() && hint == DerivedUrlHint(params);
  // The name is stored just before the params, so params equal to the name end the store and Store
  // shares them.
  const std::uint32_t nameAt = Store(element.Text);
  const std::uint32_t paramsAt = Store(params);
  const std::uint32_t hintAt = derived ? 0 : Store(hint);
  std::uint32_t flags = 0;
  flags |= element.NotURL ? kLinkNotURL : 0;
  flags |= element.Effect ? kLinkEffect : 0;
  flags |= element.HoverEffect ? kLinkHoverEffect : 0;
  flags |= derived ? kLinkDerivedHint : 0;
  // Seven words, in the order the header lists; Link reads them back by those positions.
  Side.insert(Side.end(), {nameAt, LengthOf(element.Text), paramsAt, LengthOf(params), hintAt,
                           derived ? 0u : LengthOf(hint), flags});
  return at;
}

std::uint32_t TMessageNode::AddFont(const TMessageElement& element) {
  const auto at = static_cast<std::uint32_t>(Side.size());
  const std::uint32_t faceAt = Store(element.Text);
  // Size and step are stored as their unsigned bit patterns; Font casts them back to int, so
  // negative values survive the round trip.
  Side.insert(Side.end(),
              {faceAt, LengthOf(element.Text), static_cast<std::uint32_t>(element.Value),
               static_cast<std::uint32_t>(element.SizeStep), PackColor(element.Color),
               PackColor(element.Background)});
  return at;
}

QString TMessageNode::ElementText(const TNodeElement& element) const {
  return Stored(element.Data, element.Length);
}

TNodeLink TMessageNode::Link(const TNodeElement& element) const {
  TNodeLink link;
  // A wrong kind, or an index with fewer than seven words after it, gives an empty TNodeLink
  // instead of reading past Side.
  if (element.Kind != ekLinkStart || std::size_t(element.Data) + 7 > Side.size()) {
    return link;
  }
  const std::uint32_t* words = Side.data() + element.Data;
  // Copies, so that a caller may keep them after the line is gone.
  link.Name = Copied(words[0], words[1]);
  link.Params = Copied(words[2], words[3]);
  link.Hint =
      (words[6] & kLinkDerivedHint) != 0 ? DerivedUrlHint(link.Params) : Copied(words[4], words[5]);
  link.NotURL = (words[6] & kLinkNotURL) != 0;
  link.Effect = (words[6] & kLinkEffect) != 0;
  link.HoverEffect = (words[6] & kLinkHoverEffect) != 0;
  return link;
}

TNodeFont TMessageNode::Font(const TNodeElement& element) const {
  TNodeFont font;
  // Same guard as Link, with the six words of a font.
  if (element.Kind != ekFontStart || std::size_t(element.Data) + 6 > Side.size()) {
    return font;
  }
  const std::uint32_t* words = Side.data() + element.Data;
  font.Face = Copied(words[0], words[1]);
  font.Size = static_cast<int>(words[2]);
  font.Step = static_cast<int>(words[3]);
  font.Color = UnpackColor(words[4]);
  font.Background = UnpackColor(words[5]);
  return font;
}

void TMessageNode::ResetLayout() {
  // Zero is the "measure again" mark for the line and for each element.
  LayoutWidth = 0;
  Height = 0;
  for (TNodeElement& item : Items) {
    item.Width = 0;
    item.Height = 0;
  }
}

void TMessageNode::ResetTimestampSizes() {
  for (TNodeElement& item : Items) {
    // Only time stamp elements lose their cached size; the rest of the layout is kept.
    if (item.Kind == ekTimestamp) {
      item.Width = 0;
      item.Height = 0;
    }
  }
}

// Counts capacities, not sizes, because reserved but unused memory is held all the same.
std::size_t TMessageNode::MemoryUsage() const {
  std::size_t bytes = sizeof(*this);
  bytes += Items.capacity() * sizeof(TNodeElement);
  bytes += Side.capacity() * sizeof(std::uint32_t);
  bytes += std::size_t(Texts.capacity());
  bytes += std::size_t(Text.capacity()) * sizeof(QChar);
  // Up to two row heights live inside the object itself and are already counted by sizeof; only a
  // larger array is on the heap.
  if (RowHeights.capacity() > 2) {
    bytes += std::size_t(RowHeights.capacity()) * sizeof(int);
  }
  return bytes;
}

} // namespace tessra
