/*
 * Turns a JSON configuration into a TServerConfig. Each value is checked as it is read, and the
 * first problem throws a TChatException, so no half-read configuration is returned.
 * ParseServerConfig reads in a fixed order: first the numeric limits, then the accounts with their
 * characters and the known names, each of which is registered in a TCastNames. Groups and buddy
 * lists come last, and they may only name characters already registered there. The small readers
 * share one pattern: an absent key gives a default or an empty array, while a present key of the
 * wrong type or range fails. The built-in default text goes through the same parser.
 */
#include "server/ServerConfig.h"

#include <set>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "common/ChatException.h"
#include "engine/BytesText.h"

namespace tessra {

namespace {

constexpr char kDefaultConfig[] = R"json({
  "maxBytesPerSecond": 32768,
  "accounts": [
    {"name": "demo1", "password": "demo",
     "characters": [{"name": "Alira", "id": 1001}, {"name": "Brannic", "id": 1002}]},
    {"name": "demo2", "password": "demo",
     "characters": [{"name": "Corwen", "id": 2001}, {"name": "Dessa", "id": 2002}]}
  ],
  "knownNames": [{"name": "Elderan", "id": 9001}],
  "groups": [
    {"id": "0A00000001", "name": "General", "flags": 0, "members": ["*"]},
    {"id": "0A00000002", "name": "Trade Shopping 1", "flags": 0, "members": ["*"]},
    {"id": "0A00000003", "name": "Seeking Team", "flags": 0, "members": ["Alira", "Corwen"]}
  ],
  "buddies": {"Alira": ["Corwen"]}
}
)json";

// Names travel in 16-bit length fields; a name is also shown everywhere, so
// keep it short.
constexpr size_t kMaxNameLength = 64;

// Every check in this file fails through here, so each error message starts with "Configuration: "
// followed by where the problem was found.
[[noreturn]] void Fail(const std::string& what) {
  throw TChatException("Configuration: " + what);
}

// Folds only ASCII A to Z, so "Abc" and "ABC" give the same key. Any other byte, including every
// byte of a multi-byte UTF-8 character, stays as it is. This is the key for the case-insensitive
// duplicate and existence checks.
std::string Lower(const TBytes& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

// Accepts only a JSON string whose UTF-8 encoding is 1 to kMaxNameLength bytes long. The limit
// counts bytes, not characters, so a name of 40 two-byte characters (80 bytes) is refused.
TBytes ReadName(const QJsonValue& value, const std::string& where) {
  if (!value.isString()) {
    Fail(where + " needs a name");
  }
  TBytes name = Utf8Bytes(value.toString());
  if (name.empty() || name.size() > kMaxNameLength) {
    Fail(where + " has an empty name or one longer than 64 bytes");
  }
  return name;
}

// Returns fallback when the key is absent. Otherwise the value must be a JSON number with no
// fractional part, inside low..high. For example, 2.5 truncates to 2, 2.0 differs from 2.5, and it
// fails; a string such as "5" fails on isDouble.
int64_t ReadInteger(const QJsonObject& o, const char* key, int64_t fallback, int64_t low,
                    int64_t high, const std::string& where) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined()) {
    return fallback;
  }
  const double d = v.toDouble(-1e300);
  if (!v.isDouble() || d != static_cast<double>(static_cast<int64_t>(d)) ||
      d < static_cast<double>(low) || d > static_cast<double>(high)) {
    Fail(where + " \"" + key + "\" must be a whole number from " + std::to_string(low) + " to " +
         std::to_string(high));
  }
  return static_cast<int64_t>(d);
}

// The id must be present explicitly, because ReadInteger would otherwise return its fallback 0
// without complaint. The name is read first so that the id's error messages can quote it.
TServerCharacter ReadCharacter(const QJsonValue& value, const std::string& where) {
  if (!value.isObject()) {
    Fail(where + " must be an object");
  }
  const QJsonObject o = value.toObject();
  TServerCharacter c;
  c.Name = ReadName(o.value(QLatin1String("name")), where);
  if (!o.contains(QLatin1String("id"))) {
    Fail(where + " needs an id");
  }
  // -1 means "no such character" on the wire, so no character may have it.
  c.Id = static_cast<int32_t>(
      ReadInteger(o, "id", 0, INT32_MIN, INT32_MAX, where + " \"" + c.Name + "\""));
  if (c.Id == -1) {
    Fail(where + " \"" + c.Name + "\" may not have the id -1");
  }
  return c;
}

// Takes exactly ten characters and reads them as five two-digit hexadecimal bytes in order. For
// example, "12AB34CD56" gives 0x12, 0xAB, 0x34, 0xCD, 0x56.
TGroupId ReadGroupId(const QJsonValue& value, const std::string& where) {
  const QByteArray text = value.toString().toLatin1();
  if (!value.isString() || text.size() != 10) {
    Fail(where + " needs an id of 10 hexadecimal digits");
  }
  TGroupId id{};
  for (int i = 0; i < 5; ++i) {
    bool ok = false;
    id[static_cast<size_t>(i)] = static_cast<uint8_t>(text.mid(i * 2, 2).toUInt(&ok, 16));
    if (!ok) {
      Fail(where + " needs an id of 10 hexadecimal digits");
    }
  }
  return id;
}

// An absent key reads as an empty array, so lists such as knownNames, groups or a group's members
// may be left out. A key that is present but not an array fails.
QJsonArray ArrayOf(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined()) {
    return {};
  }
  if (!v.isArray()) {
    Fail(std::string("\"") + key + "\" must be an array");
  }
  return v.toArray();
}

} // namespace

// Hands out the raw built-in text, which is printed as it is rather than parsed.
const char* DefaultServerConfigJson() {
  return kDefaultConfig;
}

// Runs the built-in text through the same validation as a file, so an edit to it that breaks a
// rule throws here.
TServerConfig DefaultServerConfig() {
  return ParseServerConfig(QByteArray(kDefaultConfig));
}

namespace {

// Every character and known name read so far, so that a name or id is taken once and groups and
// buddy lists name only who exists.
struct TCastNames {
  std::set<std::string> Names; // lower case
  // One id space shared by account characters and known names, so a repeated id is refused across
  // accounts as well as within one.
  std::set<int32_t> Ids;

  // Checks the name before the id, so a character that repeats both is reported as named twice.
  // Any failure aborts the whole parse.
  void Add(const TServerCharacter& c, const std::string& where) {
    if (!Names.insert(Lower(c.Name)).second) {
      Fail(where + " \"" + c.Name + "\" is named twice");
    }
    if (!Ids.insert(c.Id).second) {
      Fail(where + " \"" + c.Name + "\" has an id that is already taken");
    }
  }

  // Lookup only, ignoring ASCII case: a group or buddy list may spell a name in a different case
  // from its character, and it keeps the spelling it was given.
  void CheckExists(const TBytes& name, const std::string& where) const {
    if (Names.count(Lower(name)) == 0) {
      Fail(where + " names \"" + name + "\", who does not exist");
    }
  }
};

// A syntax error is reported with the byte offset Qt gives. A valid document whose top level is an
// array or a scalar is refused too.
QJsonObject ParseRoot(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError) {
    Fail("not valid JSON at offset " + std::to_string(error.offset) + ": " +
         error.errorString().toStdString());
  }
  if (!doc.isObject()) {
    Fail("the top level must be an object");
  }
  return doc.object();
}

// Each fallback is the field's current value, so a missing key keeps the default from
// TServerConfig's initialisers. Ranges: maxBytesPerSecond may be 0, maxPendingOutputBytes is at
// least 65536, maxClients 1 to 100000, loginTimeoutMs 100 to 3600000, maxOfflineMessages 0 to
// 10000.
void ReadLimits(const QJsonObject& root, TServerConfig& config) {
  config.MaxBytesPerSecond =
      ReadInteger(root, "maxBytesPerSecond", config.MaxBytesPerSecond, 0, INT32_MAX, "the limit");
  config.MaxPendingOutputBytes = ReadInteger(
      root, "maxPendingOutputBytes", config.MaxPendingOutputBytes, 65536, INT32_MAX, "the limit");
  config.MaxClients =
      static_cast<int>(ReadInteger(root, "maxClients", config.MaxClients, 1, 100000, "the limit"));
  config.LoginTimeoutMs = static_cast<uint32_t>(
      ReadInteger(root, "loginTimeoutMs", config.LoginTimeoutMs, 100, 3600000, "the limit"));
  config.MaxOfflineMessages = static_cast<int>(
      ReadInteger(root, "maxOfflineMessages", config.MaxOfflineMessages, 0, 10000, "the limit"));
}

// Account names must be unique ignoring ASCII case, tracked in the caller's set, and the password
// must be a non-empty string. Each character is registered in cast right after it is read, so a
// duplicate within or across accounts fails at that point. A missing or empty characters list
// fails after the loop.
TServerAccount ReadAccount(const QJsonValue& a, std::set<std::string>& accounts, TCastNames& cast) {
  if (!a.isObject()) {
    Fail("an account must be an object");
  }
  const QJsonObject o = a.toObject();
  TServerAccount account;
  account.Name = ReadName(o.value(QLatin1String("name")), "an account");
  if (!accounts.insert(Lower(account.Name)).second) {
    Fail("account \"" + account.Name + "\" is listed twice");
  }
  const QJsonValue password = o.value(QLatin1String("password"));
  if (!password.isString() || password.toString().isEmpty()) {
    Fail("account \"" + account.Name + "\" needs a password");
  }
  account.Password = Utf8Bytes(password.toString());
  for (const QJsonValue& c : ArrayOf(o, "characters")) {
    account.Characters.push_back(ReadCharacter(c, "a character of \"" + account.Name + "\""));
    cast.Add(account.Characters.back(), "character");
  }
  if (account.Characters.empty()) {
    Fail("account \"" + account.Name + "\" has no characters");
  }
  return account;
}

// Account names live in their own set, apart from cast, so an account and a character may share a
// name. Known names are read after every account, so their names and ids must avoid all account
// characters.
void ReadAccounts(const QJsonObject& root, TCastNames& cast, TServerConfig& config) {
  std::set<std::string> accounts; // lower case
  for (const QJsonValue& a : ArrayOf(root, "accounts")) {
    config.Accounts.push_back(ReadAccount(a, accounts, cast));
  }
  for (const QJsonValue& c : ArrayOf(root, "knownNames")) {
    config.KnownNames.push_back(ReadCharacter(c, "a known name"));
    cast.Add(config.KnownNames.back(), "known name");
  }
}

// The name is read before the id so that the id's errors can quote it. Group ids must be exactly
// unique, and flags default to 0 within 0 to UINT32_MAX. A "*" member skips the existence check
// and is kept as given; every other member must already be in cast.
TServerGroup ReadGroup(const QJsonValue& g, std::set<TGroupId>& groupIds, const TCastNames& cast) {
  if (!g.isObject()) {
    Fail("a group must be an object");
  }
  const QJsonObject o = g.toObject();
  TServerGroup group;
  group.Name = ReadName(o.value(QLatin1String("name")), "a group");
  group.Id = ReadGroupId(o.value(QLatin1String("id")), "group \"" + group.Name + "\"");
  if (!groupIds.insert(group.Id).second) {
    Fail("group \"" + group.Name + "\" has an id that is already taken");
  }
  group.Flags = static_cast<uint32_t>(
      ReadInteger(o, "flags", 0, 0, UINT32_MAX, "group \"" + group.Name + "\""));
  for (const QJsonValue& m : ArrayOf(o, "members")) {
    const TBytes member = ReadName(m, "a member of group \"" + group.Name + "\"");
    if (member != "*") {
      cast.CheckExists(member, "group \"" + group.Name + "\"");
    }
    group.Members.push_back(member);
  }
  return group;
}

void ReadGroups(const QJsonObject& root, const TCastNames& cast, TServerConfig& config) {
  std::set<TGroupId> groupIds;
  for (const QJsonValue& g : ArrayOf(root, "groups")) {
    config.Groups.push_back(ReadGroup(g, groupIds, cast));
  }
}

// An absent buddies key gives an empty object, so no lists are read. Each key is an owner that
// must exist, and each entry in its array must be a valid name that exists. A list is stored under
// the owner's spelling as it appears in the key.
void ReadBuddies(const QJsonObject& root, const TCastNames& cast, TServerConfig& config) {
  const QJsonValue buddies = root.value(QLatin1String("buddies"));
  if (!buddies.isUndefined() && !buddies.isObject()) {
    Fail("\"buddies\" must be an object of name: [names]");
  }
  const QJsonObject buddyObject = buddies.toObject();
  for (auto it = buddyObject.begin(); it != buddyObject.end(); ++it) {
    const TBytes owner = Utf8Bytes(it.key());
    cast.CheckExists(owner, "the buddy lists");
    if (!it.value().isArray()) {
      Fail("the buddy list of \"" + owner + "\" must be an array");
    }
    std::vector<TBytes> list;
    for (const QJsonValue& b : it.value().toArray()) {
      const TBytes buddy = ReadName(b, "the buddy list of \"" + owner + "\"");
      cast.CheckExists(buddy, "the buddy list of \"" + owner + "\"");
      list.push_back(buddy);
    }
    config.Buddies[owner] = std::move(list);
  }
}

} // namespace

// Order matters: groups and buddy lists check names against cast, which only ReadAccounts fills,
// so reading them earlier would refuse every named member.
TServerConfig ParseServerConfig(const QByteArray& json) {
  const QJsonObject root = ParseRoot(json);
  TServerConfig config;
  ReadLimits(root, config);
  TCastNames cast;
  ReadAccounts(root, cast, config);
  ReadGroups(root, cast, config);
  ReadBuddies(root, cast, config);
  return config;
}

} // namespace tessra
