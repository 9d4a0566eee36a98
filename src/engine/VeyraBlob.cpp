/*
 * Converts the data parameter of chat messages between raw bytes and typed blob objects. Each
 * layout has one Read function: called with a null target by CanDecode it only checks the bytes,
 * and called with an object by CreateFromData it fills that object, both through TBlobReader, a
 * bounds-checked big-endian reader. Encode writes the same layout back, with the lead bytes of the
 * outgoing packet kind. CreateBlob tries the registered classes from last to first and builds the
 * first that accepts the data, so TUnknownBlob, registered first, takes whatever the others
 * refuse.
 */
#include "engine/VeyraBlob.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include <QDir>
#include <QFileInfo>

#include "common/ChatException.h"
#include "engine/BytesText.h"

namespace tessra {

namespace {

// Incoming packet kinds that change the layout.
constexpr int kIncomingMessagePrivate = 8;
constexpr int kIncomingPrivategroupMessage = 20;
constexpr int kIncomingGroupMessage = 24;
// The outgoing private message carries two lead bytes instead of one.
constexpr int kOutgoingMessagePrivate = 3;

constexpr std::uint32_t kTextMarker = 50000; // 00 00 C3 50
constexpr char kStringMarker = 0x53;         // 'S'
constexpr char kVoiceMarker = 0x01;
// Lead bytes plus four 4-byte numbers: 2 + 16 = 18 in a private message, 1 + 16 = 17 in the group
// kinds, which is exactly what TItemBlob::Encode writes.
constexpr std::size_t kPrivateItemSize = 18;
constexpr std::size_t kGroupItemSize = 17;
// Each limit is the largest value its length field can carry: one byte, two bytes, and the
// positive range of a signed 32-bit number.
constexpr std::size_t kMaxVoiceField = 255;
constexpr std::size_t kMaxString = 0xFFFF;
constexpr std::size_t kMaxText = 0x7FFFFFFF;

const char* const kReadError = "Stream read error";

// The content starts after the lead bytes: two in a private message, one
// in the other kinds.
std::size_t ContentOffset(int incomingKind) {
  // Offline (12), private group (20), group (24) and any other kind all get one lead byte.
  return incomingKind == kIncomingMessagePrivate ? 2 : 1;
}

// Big-endian reader over a byte string. A read past the end sets the
// failure flag and yields zeros; nothing is ever read out of bounds.
class TBlobReader {
public:
  // The start is clamped to the end so that Position never exceeds the data size, which the
  // subtraction in Take relies on.
  TBlobReader(const TBytes& data, std::size_t position) : Data(data), Position(position) {
    if (Position > Data.size()) {
      Failed = true;
      Position = Data.size();
    }
  }

  bool Ok() const { return !Failed; }
  bool AtEnd() const { return Position >= Data.size(); }
  std::uint8_t Peek() const { return AtEnd() ? 0 : static_cast<std::uint8_t>(Data[Position]); }

  // Only checks that count bytes remain and does not advance; once a check fails the reader stays
  // failed, so every later read yields zeros or empty bytes.
  bool Take(std::size_t count) {
    if (Failed || count > Data.size() - Position) {
      Failed = true;
      return false;
    }
    return true;
  }

  // Big-endian: the bytes 01 02 read with width 2 give 0x0102 = 258.
  std::uint32_t ReadNumber(std::size_t width) {
    if (!Take(width)) {
      return 0;
    }
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      value = (value << 8) | static_cast<std::uint8_t>(Data[Position++]);
    }
    return value;
  }

  std::uint8_t ReadByte() { return static_cast<std::uint8_t>(ReadNumber(1)); }
  std::uint16_t ReadWord() { return static_cast<std::uint16_t>(ReadNumber(2)); }
  std::uint32_t ReadLong() { return ReadNumber(4); }
  std::int32_t ReadInt() { return static_cast<std::int32_t>(ReadNumber(4)); }

  void Skip(std::size_t count) {
    if (Take(count)) {
      Position += count;
    }
  }

  // Gives an empty string and leaves the position unchanged when fewer than count bytes remain.
  TBytes ReadBytes(std::size_t count) {
    if (!Take(count)) {
      return {};
    }
    TBytes result = Data.substr(Position, count);
    Position += count;
    return result;
  }

private:
  const TBytes& Data;
  std::size_t Position;
  bool Failed = false;
};

// Writes the low width bytes of value, most significant first; 258 with width 2 appends 01 02, and
// higher bits beyond the width are dropped.
void AppendNumber(TBytes& out, std::uint32_t value, int width) {
  for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

// Zero lead bytes: two for an outgoing private message (3), one for every other kind.
void AppendLead(TBytes& out, int outgoingKind) {
  out.push_back('\0');
  if (outgoingKind == kOutgoingMessagePrivate) {
    out.push_back('\0');
  }
}

// Folds only ASCII A to Z; bytes at or above 0x80 must match exactly.
bool EqualsIgnoringCase(const TBytes& a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

// The index is the breed's code on the wire; code 0 and codes of 5 or more decode to an empty
// breed.
constexpr std::array<std::string_view, 5> kBreedNames = {"", "oskan", "brevit", "tavrin", "drusk"};

TBytes BreedFromCode(std::uint8_t code) {
  return code < kBreedNames.size() ? TBytes(kBreedNames[code]) : TBytes();
}

// The search starts at 1, so an empty or unknown breed encodes as 0.
std::uint8_t BreedToCode(const TBytes& breed) {
  for (std::size_t code = 1; code < kBreedNames.size(); ++code) {
    if (EqualsIgnoringCase(breed, kBreedNames[code])) {
      return static_cast<std::uint8_t>(code);
    }
  }
  return 0;
}

// Decoding knows no neuter: 1 and 2 both read as male.
TBytes GenderFromCode(std::uint8_t code) {
  switch (code) {
  case 1:
  case 2:
    return "male";
  case 3:
    return "female";
  default:
    return {};
  }
}

// Encoding "neuter" writes 1, which GenderFromCode reads back as "male", so neuter does not
// survive a round trip.
std::uint8_t GenderToCode(const TBytes& gender) {
  if (EqualsIgnoringCase(gender, "neuter")) {
    return 1;
  }
  if (EqualsIgnoringCase(gender, "male")) {
    return 2;
  }
  if (EqualsIgnoringCase(gender, "female")) {
    return 3;
  }
  return 0;
}

// Each layout is read by one function; with a null target it only checks
// that every declared length fits in the bytes present, so that the test of
// CanDecode and the decoding itself can never disagree.

bool ReadItem(int incomingKind, const TBytes& data, TItemBlob* target) {
  // After the lead bytes: low id (4), high id (4), three skipped bytes, then the quality level
  // byte, which is the last byte of the third 4-byte number; the trailing 4-byte number is not
  // read.
  TBlobReader reader(data, ContentOffset(incomingKind));
  const std::int32_t lowId = reader.ReadInt();
  const std::int32_t hiId = reader.ReadInt();
  reader.Skip(3);
  const std::uint8_t ql = reader.ReadByte();
  if (!reader.Ok()) {
    return false;
  }
  if (target != nullptr) {
    target->LowID = lowId;
    target->HiID = hiId;
    target->QL = ql;
  }
  return true;
}

bool ReadText(int incomingKind, const TBytes& data, TTextBlob* target) {
  TBlobReader reader(data, ContentOffset(incomingKind));
  // CanDecode compares these four bytes to kTextMarker before calling this.
  reader.Skip(4); // the marker
  const std::int32_t value = reader.ReadInt();
  reader.Skip(4);
  const std::uint32_t length = reader.ReadLong();
  // Take checks the declared length against the remaining bytes without reading, so a length
  // larger than the data fails here, and with a null target the text is never copied.
  if (!reader.Ok() || !reader.Take(length)) {
    return false;
  }
  if (target != nullptr) {
    target->Value = value;
    target->Text = reader.ReadBytes(length);
  }
  return true;
}

bool ReadVoice(int incomingKind, const TBytes& data, TVoiceBlob* target) {
  TBlobReader reader(data, ContentOffset(incomingKind));
  // After the lead bytes: breed code, gender code, one skipped byte, a one-byte length and the
  // qualifier, one skipped byte, a one-byte length and the sound.
  const std::uint8_t breed = reader.ReadByte();
  const std::uint8_t gender = reader.ReadByte();
  reader.Skip(1);
  // The inner ReadByte runs first and supplies the length; if the reader has already failed it
  // gives 0 and ReadBytes gives an empty string.
  TBytes qualifier = reader.ReadBytes(reader.ReadByte());
  reader.Skip(1);
  TBytes sound = reader.ReadBytes(reader.ReadByte());
  if (!reader.Ok()) {
    return false;
  }
  if (target != nullptr) {
    target->Breed = BreedFromCode(breed);
    target->Gender = GenderFromCode(gender);
    target->Qualifier = std::move(qualifier);
    target->Sound = std::move(sound);
  }
  return true;
}

bool ReadStrings(const TBytes& data, TStringsBlob* target) {
  // Starts at offset 0 whatever the kind: a strings blob carries no lead bytes.
  TBlobReader reader(data, 0);
  std::vector<TBytes> strings;
  // Each item is 'S', a 2-byte length and that many bytes; reading stops at the end or at the
  // first byte that is not 'S', and anything after it is ignored.
  while (!reader.AtEnd() && reader.Peek() == static_cast<std::uint8_t>(kStringMarker)) {
    reader.Skip(1);
    const std::uint16_t length = reader.ReadWord();
    if (target != nullptr) {
      strings.push_back(reader.ReadBytes(length));
    } else {
      reader.Skip(length);
    }
    if (!reader.Ok()) {
      return false;
    }
  }
  if (target != nullptr) {
    target->Strings = std::move(strings);
  }
  return true;
}

// Adapts the typed CreateFromData to the registry's function pointer type returning a TBlob.
template <class TClass> std::unique_ptr<TBlob> CreateAs(int incomingKind, const TBytes& data) {
  return TClass::CreateFromData(incomingKind, data);
}

template <class TClass> bool AssignSame(TClass& destination, const TBlob& source) {
  // The cast succeeds only when source is a TClass (or derived from it); the copy then goes
  // through the class's copy assignment.
  const auto* same = dynamic_cast<const TClass*>(&source);
  if (same == nullptr) {
    return false;
  }
  destination = *same;
  return true;
}

} // namespace

// Reached only when no override accepted the source, and it always throws, naming the source's
// class first and this blob's class second.
void TBlob::Assign(const TBlob& source) {
  throw TChatException(FormatMessage("Object of class %s cannot be assigned to object of class %s",
                                     {source.ClassName(), ClassName()}));
}

// TUnknownBlob

bool TUnknownBlob::CanDecode(int, const TBytes&) {
  return true;
}

std::unique_ptr<TUnknownBlob> TUnknownBlob::CreateFromData(int, const TBytes& data) {
  return std::make_unique<TUnknownBlob>(data);
}

TBytes TUnknownBlob::Encode(int) const {
  return Data;
}

std::unique_ptr<TBlob> TUnknownBlob::Clone() const {
  return std::make_unique<TUnknownBlob>(*this);
}

// TItemBlob

bool TItemBlob::CanDecode(int incomingKind, const TBytes& data) {
  // The exact-size test runs first, so ReadItem only ever sees data of 18 or 17 bytes for these
  // kinds.
  const bool privateItem =
      incomingKind == kIncomingMessagePrivate && data.size() == kPrivateItemSize;
  const bool groupItem =
      (incomingKind == kIncomingPrivategroupMessage || incomingKind == kIncomingGroupMessage) &&
      data.size() == kGroupItemSize;
  return (privateItem || groupItem) && ReadItem(incomingKind, data, nullptr);
}

std::unique_ptr<TItemBlob> TItemBlob::CreateFromData(int incomingKind, const TBytes& data) {
  auto blob = std::make_unique<TItemBlob>();
  if (!ReadItem(incomingKind, data, blob.get())) {
    throw TChatException(kReadError);
  }
  return blob;
}

// For a group kind this writes 00, low id, high id, QL as four bytes, then four zero bytes, giving
// 17 bytes; a private message gets one more lead byte, giving 18.
TBytes TItemBlob::Encode(int outgoingKind) const {
  TBytes out;
  AppendLead(out, outgoingKind);
  AppendNumber(out, static_cast<std::uint32_t>(LowID), 4);
  AppendNumber(out, static_cast<std::uint32_t>(HiID), 4);
  AppendNumber(out, static_cast<std::uint32_t>(QL), 4);
  AppendNumber(out, 0, 4);
  return out;
}

void TItemBlob::Assign(const TBlob& source) {
  if (!AssignSame(*this, source)) {
    TBlob::Assign(source);
  }
}

std::unique_ptr<TBlob> TItemBlob::Clone() const {
  return std::make_unique<TItemBlob>(*this);
}

// TTextBlob

bool TTextBlob::CanDecode(int incomingKind, const TBytes& data) {
  TBlobReader reader(data, ContentOffset(incomingKind));
  // On data too short for four bytes ReadLong returns 0, which does not equal kTextMarker, so the
  // comparison already rejects it.
  return reader.ReadLong() == kTextMarker && reader.Ok() && ReadText(incomingKind, data, nullptr);
}

std::unique_ptr<TTextBlob> TTextBlob::CreateFromData(int incomingKind, const TBytes& data) {
  auto blob = std::make_unique<TTextBlob>();
  if (!ReadText(incomingKind, data, blob.get())) {
    throw TChatException(kReadError);
  }
  return blob;
}

TBytes TTextBlob::Encode(int outgoingKind) const {
  // The check comes before the size is cast to the 4-byte length field, so that value always fits.
  if (Text.size() > kMaxText) {
    throw TChatException(FormatMessage("Reference text too long: %s bytes (at most %s)",
                                       {std::to_string(Text.size()), std::to_string(kMaxText)}));
  }
  TBytes out;
  AppendLead(out, outgoingKind);
  AppendNumber(out, kTextMarker, 4);
  AppendNumber(out, static_cast<std::uint32_t>(Value), 4);
  AppendNumber(out, 0, 4);
  AppendNumber(out, static_cast<std::uint32_t>(Text.size()), 4);
  out += Text;
  return out;
}

void TTextBlob::Assign(const TBlob& source) {
  if (!AssignSame(*this, source)) {
    TBlob::Assign(source);
  }
}

std::unique_ptr<TBlob> TTextBlob::Clone() const {
  return std::make_unique<TTextBlob>(*this);
}

// TVoiceBlob

bool TVoiceBlob::CanDecode(int incomingKind, const TBytes& data) {
  const std::size_t offset = ContentOffset(incomingKind);
  // offset - 1 is the marker's position: index 1 behind the first lead byte of a private message,
  // index 0 otherwise; the size test keeps that index inside the data.
  return data.size() >= offset && data[offset - 1] == kVoiceMarker &&
         ReadVoice(incomingKind, data, nullptr);
}

std::unique_ptr<TVoiceBlob> TVoiceBlob::CreateFromData(int incomingKind, const TBytes& data) {
  auto blob = std::make_unique<TVoiceBlob>();
  if (!ReadVoice(incomingKind, data, blob.get())) {
    throw TChatException(kReadError);
  }
  return blob;
}

TBytes TVoiceBlob::Encode(int outgoingKind) const {
  if (Qualifier.size() > kMaxVoiceField) {
    throw TChatException(FormatMessage("Voice qualifier too long: %s bytes (at most 255)",
                                       {std::to_string(Qualifier.size())}));
  }
  if (Sound.size() > kMaxVoiceField) {
    throw TChatException(FormatMessage("Voice sound too long: %s bytes (at most 255)",
                                       {std::to_string(Sound.size())}));
  }
  TBytes out;
  // A private message puts one lead byte before the marker, so that the
  // receiver finds the marker where it looks for it (at offset 1).
  if (outgoingKind == kOutgoingMessagePrivate) {
    out.push_back('\0');
  }
  out.push_back(kVoiceMarker);
  AppendNumber(out, BreedToCode(Breed), 1);
  AppendNumber(out, GenderToCode(Gender), 1);
  out.push_back('\0');
  AppendNumber(out, static_cast<std::uint32_t>(Qualifier.size()), 1);
  out += Qualifier;
  out.push_back('\0');
  AppendNumber(out, static_cast<std::uint32_t>(Sound.size()), 1);
  out += Sound;
  return out;
}

void TVoiceBlob::Assign(const TBlob& source) {
  if (!AssignSame(*this, source)) {
    TBlob::Assign(source);
  }
}

std::unique_ptr<TBlob> TVoiceBlob::Clone() const {
  return std::make_unique<TVoiceBlob>(*this);
}

std::optional<QString> TVoiceBlob::SoundFileName(const QString& gameDirectory) const {
  if (gameDirectory.isEmpty()) {
    return std::nullopt;
  }
  // The parts come from the sender; one holding a separator (or a drive or
  // stream colon) would leave the sound folder, so such a name is not tried.
  const auto isPlainName = [](const TBytes* part) {
    // The view has an explicit length of four so that the NUL byte is one of the refused
    // characters too.
    return part->find_first_of(std::string_view("/\\:\0", 4)) == TBytes::npos;
  };
  QString folder = QDir::fromNativeSeparators(gameDirectory);
  if (!folder.endsWith(QLatin1Char('/'))) {
    folder += QLatin1Char('/');
  }
  folder += QStringLiteral("cd_image/sound/sfx/player/");

  // Most specific first: breed "oskan", gender "male", qualifier "q" and sound "s" try
  // oskan_male_q_s_01.wav, then oskan_male_s_01.wav, male_s_01.wav and s_01.wav; an empty part
  // still adds its underscore.
  const std::array<std::vector<const TBytes*>, 4> candidates = {{
      {&Breed, &Gender, &Qualifier, &Sound},
      {&Breed, &Gender, &Sound},
      {&Gender, &Sound},
      {&Sound},
  }};
  for (const auto& parts : candidates) {
    bool plain = true;
    QString name;
    for (const TBytes* part : parts) {
      // A part that is not plain skips only the candidates that contain it; shorter candidates
      // without that part are still tried.
      plain = plain && isPlainName(part);
      name += Utf8Text(*part);
      name += QLatin1Char('_');
    }
    if (!plain) {
      continue;
    }
    // cleanPath normalises the joined path before the existence check.
    const QString path = QDir::cleanPath(folder + name + QStringLiteral("01.wav"));
    if (QFileInfo(path).isFile()) {
      return QDir::toNativeSeparators(path);
    }
  }
  return std::nullopt;
}

// TStringsBlob

bool TStringsBlob::CanDecode(int, const TBytes& data) {
  // The incoming kind is ignored; only the first byte decides whether the full parse is tried.
  return !data.empty() && data[0] == kStringMarker && ReadStrings(data, nullptr);
}

std::unique_ptr<TStringsBlob> TStringsBlob::CreateFromData(int, const TBytes& data) {
  auto blob = std::make_unique<TStringsBlob>();
  if (!ReadStrings(data, blob.get())) {
    throw TChatException(kReadError);
  }
  return blob;
}

TBytes TStringsBlob::Encode(int) const {
  if (Strings.empty()) {
    // The single zero byte is what CreateBlob reads back as no blob, so an empty list does not
    // come back as an empty TStringsBlob.
    return TBytes(1, '\0');
  }
  TBytes out;
  for (const TBytes& text : Strings) {
    if (text.size() > kMaxString) {
      throw TChatException(FormatMessage("String too long: %s bytes (at most 65535)",
                                         {std::to_string(text.size())}));
    }
    // The list {"hi"} encodes as 53 00 02 68 69.
    out.push_back(kStringMarker);
    AppendNumber(out, static_cast<std::uint32_t>(text.size()), 2);
    out += text;
  }
  return out;
}

void TStringsBlob::Assign(const TBlob& source) {
  if (!AssignSame(*this, source)) {
    TBlob::Assign(source);
  }
}

std::unique_ptr<TBlob> TStringsBlob::Clone() const {
  return std::make_unique<TStringsBlob>(*this);
}

// Registry and decoding

std::span<const TBlobClass> BlobClasses() {
  // The order matters: CreateBlob tries strings, then voice, text and item, and reaches
  // TUnknownBlob last.
  static const std::array<TBlobClass, 5> kClasses = {{
      {"TUnknownBlob", &TUnknownBlob::CanDecode, &CreateAs<TUnknownBlob>},
      {"TItemBlob", &TItemBlob::CanDecode, &CreateAs<TItemBlob>},
      {"TTextBlob", &TTextBlob::CanDecode, &CreateAs<TTextBlob>},
      {"TVoiceBlob", &TVoiceBlob::CanDecode, &CreateAs<TVoiceBlob>},
      {"TStringsBlob", &TStringsBlob::CanDecode, &CreateAs<TStringsBlob>},
  }};
  return kClasses;
}

std::unique_ptr<TBlob> CreateBlob(int incomingKind, const std::optional<TBytes>& data) {
  // A single 00 byte is what a message without extra content carries.
  if (!data.has_value() || (data->size() == 1 && (*data)[0] == '\0')) {
    return nullptr;
  }
  const auto classes = BlobClasses();
  // Searching in reverse makes TUnknownBlob, whose CanDecode accepts any data, the last resort.
  for (auto it = classes.rbegin(); it != classes.rend(); ++it) {
    if (it->CanDecode(incomingKind, *data)) {
      return it->CreateFromData(incomingKind, *data);
    }
  }
  return nullptr; // not reached: TUnknownBlob accepts everything
}

} // namespace tessra
