/*
 * Tests how CreateBlob picks a blob class from a message kind and raw bytes, and how each class
 * decodes, encodes, copies, clones and, for voice, finds its sound file. Expected and actual bytes
 * are written as hex specs, turned into bytes by Hex and compared as ToHex strings, so a mismatch
 * prints readable byte pairs. A parameterized suite checks the chosen class for every layout and
 * for its cut or misplaced forms, which fall back to TUnknownBlob. The other tests encode with
 * kind 15, 13 or 3 and decode those bytes again with kind 24, 20 or 8, check the TChatException
 * messages, and search for voice files in a temporary game folder.
 */
#include "engine/VeyraBlob.h"

#include <cctype>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/ChatException.h"

namespace tessra {
namespace {

// "00 00 C3 50" -> bytes; 'text' in single quotes is taken literally.
TBytes Hex(const std::string& spec) {
  // Walks the spec with a manual index, so each branch moves i past what it consumed: one space, a
  // whole quoted run, or exactly two hex digits.
  TBytes out;
  for (std::size_t i = 0; i < spec.size();) {
    if (spec[i] == ' ') {
      ++i;
    } else if (spec[i] == '\'') {
      // end is the closing quote, so the substring of length end - i - 1 leaves out both quotes;
      // "'hi'" yields the two bytes h and i, and i then moves past the closing quote.
      const std::size_t end = spec.find('\'', i + 1);
      out += spec.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      // Two characters are read in base 16, so "C3" gives 195, stored as a char.
      out.push_back(static_cast<char>(std::stoi(spec.substr(i, 2), nullptr, 16)));
      i += 2;
    }
  }
  return out;
}

// Prints uppercase digit pairs separated by single spaces, the same form Hex reads; an empty input
// gives an empty string, and one zero byte gives "00".
std::string ToHex(const TBytes& bytes) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    if (!out.empty()) {
      out += ' ';
    }
    // The cast to unsigned char comes before the shift, so a byte such as 0xC3 gives 12 and 3 ('C'
    // and '3') even where char is signed.
    out += kDigits[(static_cast<unsigned char>(c) >> 4) & 0xF];
    out += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return out;
}

// Gives "none" for a null result, so cases that expect no blob compare as strings like all the
// others.
std::string ClassOf(const std::unique_ptr<TBlob>& blob) {
  return blob == nullptr ? "none" : blob->ClassName();
}

// dynamic_cast yields null when the blob is of another class; the thrown message names the actual
// class, so the test fails with a reason instead of dereferencing null.
template <class T> const T& As(const std::unique_ptr<TBlob>& blob) {
  const T* typed = dynamic_cast<const T*>(blob.get());
  if (typed == nullptr) {
    throw std::runtime_error("blob is " + ClassOf(blob));
  }
  return *typed;
}

// Item content after the lead bytes: LowID 0x01020304, HiID -2, QL 200.
const std::string kItemContent = "01 02 03 04 FF FF FF FE 00 00 00 C8 00 00 00 00";

// Name is also the generated test name, Kind goes to CreateBlob, Data is a Hex spec and Expected
// is a class name or "none".
struct TDecodeCase {
  const char* Name;
  int Kind;
  std::string Data;
  std::string Expected;
};

// Prints only the case name, so gtest reports a failing parameter by its name instead of as raw
// bytes.
std::ostream& operator<<(std::ostream& os, const TDecodeCase& c) {
  return os << c.Name;
}

class CreateBlobClassTest : public testing::TestWithParam<TDecodeCase> {};

TEST_P(CreateBlobClassTest, PicksClass) {
  const TDecodeCase& c = GetParam();
  const TBytes data = Hex(c.Data);
  EXPECT_EQ(ClassOf(CreateBlob(c.Kind, data)), c.Expected)
      << "kind " << c.Kind << ", data " << ToHex(data);
}

// Item content is 16 bytes, so one lead zero gives 17 bytes and two give 18; kind 8 takes only the
// 18-byte form, kinds 24 and 20 only the 17-byte one, and kind 12 neither. Text cases carry the
// marker 00 C3 50 and a four-byte length before the text; voice cases carry two-byte lengths for
// qualifier and sound; strings cases repeat 53 with a two-byte length. Each cut, short or huge
// length must fall back to TUnknownBlob.
INSTANTIATE_TEST_SUITE_P(
    Layouts, CreateBlobClassTest,
    testing::Values(
        TDecodeCase{"SingleZeroIsNoBlob", 8, "00", "none"},
        TDecodeCase{"SingleZeroInGroupIsNoBlob", 24, "00", "none"},
        TDecodeCase{"TwoZerosAreUnknown", 8, "00 00", "TUnknownBlob"},
        TDecodeCase{"TwoZerosInGroupAreUnknown", 24, "00 00", "TUnknownBlob"},
        TDecodeCase{"PrivateItem18", 8, "00 00 " + kItemContent, "TItemBlob"},
        TDecodeCase{"GroupItem17", 24, "00 " + kItemContent, "TItemBlob"},
        TDecodeCase{"PrivategroupItem17", 20, "00 " + kItemContent, "TItemBlob"},
        TDecodeCase{"Item17InPrivateIsUnknown", 8, "00 " + kItemContent, "TUnknownBlob"},
        TDecodeCase{"Item18InGroupIsUnknown", 24, "00 00 " + kItemContent, "TUnknownBlob"},
        TDecodeCase{"Item17InOfflineIsUnknown", 12, "00 " + kItemContent, "TUnknownBlob"},
        TDecodeCase{"GroupText", 24, "00 00 00 C3 50 00 00 00 07 00 00 00 00 00 00 00 02 'hi'",
                    "TTextBlob"},
        TDecodeCase{"PrivateText", 8, "00 00 00 00 C3 50 00 00 00 07 00 00 00 00 00 00 00 02 'hi'",
                    "TTextBlob"},
        TDecodeCase{"EmptyText", 24, "00 00 00 C3 50 00 00 00 00 00 00 00 00 00 00 00 00",
                    "TTextBlob"},
        TDecodeCase{"TextMarkerAtWrongOffset", 8,
                    "00 00 00 C3 50 00 00 00 07 00 00 00 00 00 00 00 02 'hi' 00", "TUnknownBlob"},
        TDecodeCase{"TextShorterThanDeclared", 24,
                    "00 00 00 C3 50 00 00 00 00 00 00 00 00 00 00 00 05 'abcd'", "TUnknownBlob"},
        TDecodeCase{"TextLengthHuge", 24, "00 00 00 C3 50 00 00 00 00 00 00 00 00 FF FF FF FF 'ab'",
                    "TUnknownBlob"},
        TDecodeCase{"TextLengthFieldCut", 24, "00 00 00 C3 50 00 00 00 00 00 00 00 00 00 00",
                    "TUnknownBlob"},
        TDecodeCase{"TextMarkerOnly", 24, "00 00 00 C3 50", "TUnknownBlob"},
        TDecodeCase{"GroupVoice", 24, "01 01 02 00 03 'hap' 00 04 'laff'", "TVoiceBlob"},
        TDecodeCase{"PrivateVoice", 8, "00 01 01 02 00 00 00 04 'laff'", "TVoiceBlob"},
        TDecodeCase{"PrivateVoiceMarkerFirst", 8, "01 00 01 02 00 00 00 04 'laff'", "TUnknownBlob"},
        TDecodeCase{"VoiceQualifierCut", 24, "01 01 02 00 09 'hap'", "TUnknownBlob"},
        TDecodeCase{"VoiceSoundCut", 24, "01 01 02 00 03 'hap' 00 04 'la'", "TUnknownBlob"},
        TDecodeCase{"VoiceSoundLengthMissing", 24, "01 01 02 00 03 'hap' 00", "TUnknownBlob"},
        TDecodeCase{"VoiceMarkerOnly", 20, "01", "TUnknownBlob"},
        TDecodeCase{"Strings", 12, "53 00 03 'abc' 53 00 00", "TStringsBlob"},
        TDecodeCase{"StringsInAnyKind", 8, "53 00 01 'x'", "TStringsBlob"},
        TDecodeCase{"StringsLastShort", 12, "53 00 03 'abc' 53 00 05 'ab'", "TUnknownBlob"},
        TDecodeCase{"StringsLengthCut", 12, "53 00 03 'abc' 53 00", "TUnknownBlob"},
        TDecodeCase{"StringsMarkerOnly", 12, "53", "TUnknownBlob"}),
    [](const testing::TestParamInfo<TDecodeCase>& caseInfo) {
      // gtest builds each instance name from this, so every case Name must be unique and made only
      // of letters, digits and underscores.
      return std::string(caseInfo.param.Name);
    });

// Absent data gives no blob for both kinds tried here, just as the single zero byte does in the
// cases above.
TEST(CreateBlobTest, NullDataIsNoBlob) {
  EXPECT_EQ(CreateBlob(8, std::nullopt), nullptr);
  EXPECT_EQ(CreateBlob(12, std::nullopt), nullptr);
}

// The unknown blob holds the bytes it was given, and Encode returns them unchanged whatever kind
// is asked for.
TEST(CreateBlobTest, UnknownKeepsDataAndEncodesItUnchanged) {
  const TBytes data = Hex("00 00 C3 50 'a truncated text blob' FF");
  const auto blob = CreateBlob(24, data);
  EXPECT_EQ(ToHex(As<TUnknownBlob>(blob).Data), ToHex(data));
  EXPECT_EQ(ToHex(blob->Encode(15)), ToHex(data));
  EXPECT_EQ(ToHex(blob->Encode(3)), ToHex(data));
}

TEST(CreateBlobTest, RegistryIsInRegistrationOrder) {
  std::vector<std::string> names;
  for (const TBlobClass& blobClass : BlobClasses()) {
    names.emplace_back(blobClass.Name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"TUnknownBlob", "TItemBlob", "TTextBlob", "TVoiceBlob",
                                             "TStringsBlob"}));
}

// These are the same short layouts for which CreateBlob chose TUnknownBlob above; called directly,
// each CreateFromData throws TChatException instead.
TEST(CreateBlobTest, TruncatedLayoutsFailWhenDecodedDirectly) {
  const TBytes shortText = Hex("00 00 00 C3 50 00 00 00 00 00 00 00 00 00 00 00 05 'abcd'");
  const TBytes shortStrings = Hex("53 00 03 'abc' 53 00 05 'ab'");
  const TBytes shortVoice = Hex("01 01 02 00 09 'hap'");
  EXPECT_THROW(TTextBlob::CreateFromData(24, shortText), TChatException);
  EXPECT_THROW(TStringsBlob::CreateFromData(12, shortStrings), TChatException);
  EXPECT_THROW(TVoiceBlob::CreateFromData(24, shortVoice), TChatException);
  EXPECT_THROW(TItemBlob::CreateFromData(8, Hex("00 00 01 02")), TChatException);
}

// All three layouts must give the same fields; FF FF FF FE is read as a signed value, hence HiID
// -2.
TEST(ItemBlobTest, PrivateAndGroupLayoutsDecodeAlike) {
  for (const auto& [kind, data] :
       {std::pair{8, Hex("00 00 " + kItemContent)}, std::pair{24, Hex("00 " + kItemContent)},
        std::pair{20, Hex("00 " + kItemContent)}}) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    const auto blob = CreateBlob(kind, data);
    const auto& item = As<TItemBlob>(blob);
    EXPECT_EQ(item.LowID, 0x01020304);
    EXPECT_EQ(item.HiID, -2);
    EXPECT_EQ(item.QL, 200);
  }
}

// Kinds 15 and 13 give the 17-byte form and kind 3 the 18-byte form; decoding the latter with kind
// 8 keeps the negative HiID.
TEST(ItemBlobTest, EncodesSeventeenOrEighteenBytesAndRoundTrips) {
  const TItemBlob item(0x01020304, -2, 200);
  EXPECT_EQ(ToHex(item.Encode(15)), ToHex(Hex("00 " + kItemContent)));
  EXPECT_EQ(ToHex(item.Encode(13)), ToHex(Hex("00 " + kItemContent)));
  EXPECT_EQ(ToHex(item.Encode(3)), ToHex(Hex("00 00 " + kItemContent)));
  const auto back = CreateBlob(8, item.Encode(3));
  EXPECT_EQ(As<TItemBlob>(back).HiID, -2);
}

// An item link may name any quality level; the four bytes ending with the quality level byte
// hold it, so levels up to 255 encode as before.
TEST(ItemBlobTest, AQualityLevelBeyondAByteKeepsItsValue) {
  // 300 is 0x12C, so the four quality-level bytes read 00 00 01 2C, and Assign must carry the full
  // value across.
  TItemBlob item(1, 2, 300);
  EXPECT_EQ(item.QL, 300);
  EXPECT_EQ(ToHex(item.Encode(15)),
            ToHex(Hex("00 00 00 00 01 00 00 00 02 00 00 01 2C 00 00 00 00")));
  TItemBlob copy;
  copy.Assign(item);
  EXPECT_EQ(copy.QL, 300);
}

// The 22 group bytes are five of lead zeros and marker, eight more, a four-byte length of 5 and
// the five text bytes; the kind 3 form has one extra lead zero.
TEST(TextBlobTest, EncodesForGroupAndPrivateMessages) {
  const TTextBlob text("hello", 0);
  const TBytes group = text.Encode(15);
  EXPECT_EQ(group.size(), 22u);
  EXPECT_EQ(ToHex(group), ToHex(Hex("00 00 00 C3 50 00 00 00 00 00 00 00 00 00 00 00 05 'hello'")));
  EXPECT_EQ(ToHex(text.Encode(3)),
            ToHex(Hex("00 00 00 00 C3 50 00 00 00 00 00 00 00 00 00 00 00 05 'hello'")));
}

// Bytes after the declared text are appended, and Text must still stop at the declared length,
// with the negative Value surviving each encode and decode pair.
TEST(TextBlobTest, DecodesValueAndOnlyTheDeclaredText) {
  const TTextBlob text("<font color=#FF0000>ref</font>", -7);
  for (const auto& [outKind, inKind] : {std::pair{3, 8}, std::pair{15, 24}, std::pair{13, 20}}) {
    SCOPED_TRACE("kind " + std::to_string(inKind));
    const auto back = CreateBlob(inKind, text.Encode(outKind) + "trailing");
    EXPECT_EQ(As<TTextBlob>(back).Text, text.Text);
    EXPECT_EQ(As<TTextBlob>(back).Value, -7);
  }
}

// Byte 1 of the template holds the breed code and byte 2 the gender code. Codes 1 to 4 name
// breeds; genders 1 and 2 read as male and 3 as female; any other code gives an empty string.
TEST(VoiceBlobTest, DecodesBreedAndGenderCodes) {
  struct TCase {
    int Breed;
    int Gender;
    const char* ExpectedBreed;
    const char* ExpectedGender;
  };
  for (const TCase& c : {TCase{1, 1, "oskan", "male"}, TCase{2, 2, "brevit", "male"},
                         TCase{3, 3, "tavrin", "female"}, TCase{4, 0, "drusk", ""},
                         TCase{9, 4, "", ""}, TCase{0, 255, "", ""}}) {
    // Marker 01, breed and gender placeholders, then qualifier length 00 01 with 'q' and sound
    // length 00 02 with 'hi'; only bytes 1 and 2 change per case.
    TBytes data = Hex("01 00 00 00 01 'q' 00 02 'hi'");
    data[1] = static_cast<char>(c.Breed);
    data[2] = static_cast<char>(c.Gender);
    SCOPED_TRACE(ToHex(data));
    const auto blob = CreateBlob(24, data);
    const auto& voice = As<TVoiceBlob>(blob);
    EXPECT_EQ(voice.Breed, c.ExpectedBreed);
    EXPECT_EQ(voice.Gender, c.ExpectedGender);
    EXPECT_EQ(voice.Qualifier, "q");
    EXPECT_EQ(voice.Sound, "hi");
  }
}

// Names match without case; "neuter" encodes as 01, the code that decodes as male, and unknown
// names or an empty gender encode as 00.
TEST(VoiceBlobTest, EncodesCodesIgnoringCase) {
  struct TCase {
    const char* Breed;
    const char* Gender;
    std::string ExpectedCodes;
  };
  for (const TCase& c : {TCase{"OSKAN", "neuter", "01 01"}, TCase{"brevit", "Male", "02 02"},
                         TCase{"Tavrin", "FEMALE", "03 03"}, TCase{"drusk", "", "04 00"},
                         TCase{"elf", "other", "00 00"}}) {
    SCOPED_TRACE(std::string(c.Breed) + "/" + c.Gender);
    const TVoiceBlob voice(c.Breed, c.Gender, "hap", "laff");
    EXPECT_EQ(ToHex(voice.Encode(15)),
              ToHex(Hex("01 " + c.ExpectedCodes + " 00 03 'hap' 00 04 'laff'")));
  }
}

// In the kind 3 form a zero byte comes before the 01 marker, then breed and gender codes, then the
// qualifier length 00 00 and the sound length 00 05; the bytes decode again under kinds 8 and 20.
TEST(VoiceBlobTest, PrivateEncodingPutsTheMarkerWhereThePrivateDecoderLooks) {
  const TVoiceBlob voice("drusk", "female", "", "cheer");
  EXPECT_EQ(ToHex(voice.Encode(3)), ToHex(Hex("00 01 04 03 00 00 00 05 'cheer'")));
  const auto back = CreateBlob(8, voice.Encode(3));
  EXPECT_EQ(As<TVoiceBlob>(back).Sound, "cheer");
  EXPECT_EQ(As<TVoiceBlob>(back).Breed, "drusk");
  EXPECT_EQ(As<TVoiceBlob>(CreateBlob(20, voice.Encode(13))).Gender, "female");
}

// 255 bytes is the largest length each field accepts; the qualifier is checked through the kind 15
// encoding and the sound through the kind 3 one, and each message reports the actual size.
TEST(VoiceBlobTest, RefusesFieldsLongerThan255Bytes) {
  EXPECT_NO_THROW(TVoiceBlob("", "", TBytes(255, 'q'), TBytes(255, 's')).Encode(15));
  try {
    TVoiceBlob("", "", TBytes(300, 'q'), "s").Encode(15);
    FAIL() << "long qualifier accepted";
  } catch (const TChatException& e) {
    EXPECT_STREQ(e.what(), "Voice qualifier too long: 300 bytes (at most 255)");
  }
  try {
    TVoiceBlob("", "", "q", TBytes(256, 's')).Encode(3);
    FAIL() << "long sound accepted";
  } catch (const TChatException& e) {
    EXPECT_STREQ(e.what(), "Voice sound too long: 256 bytes (at most 255)");
  }
}

// Decoding stops at the end or at the first byte that is not the 53 marker, so "x 00 53 ..."
// yields only "x", while a marker whose length bytes are cut makes the whole blob unknown.
TEST(StringsBlobTest, DecodesUntilTheEndOrANonMarkerByte) {
  struct TCase {
    std::string Data;
    std::vector<TBytes> Expected;
  };
  for (const TCase& c :
       {TCase{"53 00 03 'abc' 53 00 00", {"abc", ""}}, TCase{"53 00 01 'x' 00 53 00 01 'y'", {"x"}},
        TCase{"53 00 01 'x' 53", {}}, // cut header: unknown, checked below
        TCase{"53 00 00", {""}}}) {
    const TBytes data = Hex(c.Data);
    SCOPED_TRACE(ToHex(data));
    const auto blob = CreateBlob(12, data);
    // An empty Expected marks the unknown-blob case, so no case here can expect an empty string
    // list.
    if (c.Expected.empty()) {
      EXPECT_EQ(ClassOf(blob), "TUnknownBlob");
    } else {
      EXPECT_EQ(As<TStringsBlob>(blob).Strings, c.Expected);
    }
  }
}

// 300 is 0x12C and fits the two length bytes after 53; 65536 does not fit and throws. The empty
// list encodes as one zero byte, which CreateBlob reads back as no blob at all.
TEST(StringsBlobTest, EncodesEachStringAndTheEmptyListAsOneZero) {
  EXPECT_EQ(ToHex(TStringsBlob({"abc", ""}).Encode(15)), ToHex(Hex("53 00 03 'abc' 53 00 00")));
  EXPECT_EQ(ToHex(TStringsBlob().Encode(3)), "00");
  const TStringsBlob big({TBytes(300, 'x')});
  EXPECT_EQ(ToHex(big.Encode(15).substr(0, 3)), "53 01 2C");
  EXPECT_EQ(As<TStringsBlob>(CreateBlob(12, big.Encode(15))).Strings, big.Strings);
  EXPECT_THROW(TStringsBlob({TBytes(65536, 'x')}).Encode(15), TChatException);
}

// The strings source is destroyed before the check, so the destination must hold its own strings.
// Every cross-class pair throws, even unknown into unknown, and the checks after the loop show
// that a failed Assign leaves the destination as it was.
TEST(AssignTest, SameClassCopiesOtherClassesFail) {
  TItemBlob item;
  item.Assign(TItemBlob(1, 2, 3));
  EXPECT_EQ(item.HiID, 2);
  TStringsBlob strings;
  {
    const TStringsBlob source({"a", "b"});
    strings.Assign(source);
  }
  EXPECT_EQ(strings.Strings, (std::vector<TBytes>{"a", "b"}));
  TVoiceBlob voice;
  voice.Assign(TVoiceBlob("oskan", "male", "q", "s"));
  EXPECT_EQ(voice.Qualifier, "q");
  TTextBlob text;
  text.Assign(TTextBlob("t", 5));
  EXPECT_EQ(text.Value, 5);

  struct TCase {
    TBlob& Destination;
    const TBlob& Source;
    const char* Message;
  };
  TUnknownBlob unknown("data");
  const TUnknownBlob otherUnknown("other");
  for (const TCase& c :
       {TCase{item, text,
              "Object of class TTextBlob cannot be assigned to object of class TItemBlob"},
        TCase{text, item,
              "Object of class TItemBlob cannot be assigned to object of class TTextBlob"},
        TCase{voice, strings,
              "Object of class TStringsBlob cannot be assigned to object of class TVoiceBlob"},
        TCase{strings, unknown,
              "Object of class TUnknownBlob cannot be assigned to object of class TStringsBlob"},
        TCase{unknown, otherUnknown,
              "Object of class TUnknownBlob cannot be assigned to object of class TUnknownBlob"},
        TCase{unknown, item,
              "Object of class TItemBlob cannot be assigned to object of class TUnknownBlob"}}) {
    try {
      c.Destination.Assign(c.Source);
      ADD_FAILURE() << "no failure for " << c.Message;
    } catch (const TChatException& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
  EXPECT_EQ(item.HiID, 2);
  EXPECT_EQ(unknown.Data, "data");
}

// A clone keeps the runtime class, so As succeeds on it, and it encodes to the same bytes as the
// original.
TEST(CloneTest, ClonesKeepClassAndContent) {
  const TVoiceBlob voice("oskan", "male", "q", "s");
  const auto copy = voice.Clone();
  EXPECT_EQ(As<TVoiceBlob>(copy).Sound, "s");
  EXPECT_EQ(ToHex(copy->Encode(15)), ToHex(voice.Encode(15)));
  EXPECT_EQ(As<TUnknownBlob>(TUnknownBlob("x").Clone()).Data, "x");
}

// Each test gets a fresh temporary game root with the cd_image/sound/sfx/player folder already
// made.
class SoundFileNameTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Root.isValid());
    ASSERT_TRUE(QDir(Root.path()).mkpath(QStringLiteral("cd_image/sound/sfx/player")));
  }

  // Creates an empty file and returns its path with native separators, the form SoundFileName
  // results are compared against.
  QString Create(const QString& name) {
    const QString path = Root.path() + QStringLiteral("/cd_image/sound/sfx/player/") + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    return QDir::toNativeSeparators(path);
  }

  QTemporaryDir Root;
  const TVoiceBlob Voice{"oskan", "female", "happy", "laugh"};
};

// Candidates from least to most specific are sound, gender_sound, breed_gender_sound and
// breed_gender_qualifier_sound, each ending in _01.wav, and the most specific one present wins.
TEST_F(SoundFileNameTest, PrefersTheMostSpecificExistingName) {
  EXPECT_EQ(Voice.SoundFileName(Root.path()), std::nullopt);
  const QString bySound = Create(QStringLiteral("laugh_01.wav"));
  EXPECT_EQ(Voice.SoundFileName(Root.path()), bySound);
  const QString byGender = Create(QStringLiteral("female_laugh_01.wav"));
  EXPECT_EQ(Voice.SoundFileName(Root.path()), byGender);
  const QString byBreed = Create(QStringLiteral("oskan_female_laugh_01.wav"));
  EXPECT_EQ(Voice.SoundFileName(Root.path()), byBreed);
  const QString full = Create(QStringLiteral("oskan_female_happy_laugh_01.wav"));
  EXPECT_EQ(Voice.SoundFileName(Root.path()), full);
  // A trailing separator on the game folder makes no difference.
  EXPECT_EQ(Voice.SoundFileName(Root.path() + QDir::separator()), full);
}

// A directory carrying a candidate name is not accepted, and a sound containing .. with either
// separator yields nothing even though the outside file exists.
TEST_F(SoundFileNameTest, IgnoresFoldersAndNamesThatLeaveTheSoundFolder) {
  ASSERT_TRUE(QDir(Root.path()).mkpath(QStringLiteral("cd_image/sound/sfx/player/laugh_01.wav")));
  EXPECT_EQ(Voice.SoundFileName(Root.path()), std::nullopt);

  Create(QStringLiteral("../outside_01.wav"));
  const TVoiceBlob escaping("", "", "", "../outside");
  EXPECT_EQ(escaping.SoundFileName(Root.path()), std::nullopt);
  const TVoiceBlob backslash("", "", "", "..\\outside");
  EXPECT_EQ(backslash.SoundFileName(Root.path()), std::nullopt);
  // An unsafe qualifier only rules out the name that uses it.
  const QString plain = Create(QStringLiteral("cheer_01.wav"));
  const TVoiceBlob oddQualifier("oskan", "male", "a/b", "cheer");
  EXPECT_EQ(oddQualifier.SoundFileName(Root.path()), plain);
  // With an empty game folder nothing is found, although cheer_01.wav exists under Root.
  EXPECT_EQ(oddQualifier.SoundFileName(QString()), std::nullopt);
}

} // namespace
} // namespace tessra
