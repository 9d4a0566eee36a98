/*
 * Runs the chat server in process. Listen accepts TCP connections into TServerSession objects, and
 * each session hands its decoded packets to HandlePacket. The server holds the characters built
 * from the config (account characters and scripted ones), the public groups and the private groups
 * keyed by host id. Login goes from the login key, through the character list and the character
 * choice, to LogIn, which sends everything the client needs. LogOut undoes the private-group
 * state. The housekeeping timer closes slow logins, ended sessions are erased later by a queued
 * Reap, and the Scripted* methods let the rest of the program act as characters that are not on an
 * account.
 */
#include "server/ChatServer.h"

#include <algorithm>

#include <QDateTime>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include "common/ChatException.h"
#include "common/Trace.h"
#include "engine/BytesText.h"
#include "engine/LoginKey.h"
#include "engine/VeyraBlob.h"
#include "engine/VeyraChatPacket.h"
#include "server/ServerSession.h"

namespace tessra {

namespace {

constexpr int kHousekeepingIntervalMs = 1000;
constexpr int kListenBacklog = 256;
// Both bits set means the character muted the group (what the client sends).
constexpr uint32_t kMuteBits = 0x01010000;
// Room an incoming frame's payload has: the header's length is 15 bits.
constexpr size_t kMaxPayload = static_cast<size_t>(kMaxFieldLength);
// Look-ups for longer names are answered as not found, without searching.
constexpr size_t kMaxNameLength = 64;

// Lower-cases ASCII letters only and leaves other bytes alone; every NameIndex key goes through
// it, so name look-ups ignore ASCII case.
std::string Lower(const TBytes& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

bool IsMuted(uint32_t flags) {
  return (flags & kMuteBits) == kMuteBits;
}

TPacketParam Int(int32_t v) {
  return TPacketParam::Integer(v);
}
TPacketParam Str(const TBytes& s) {
  return TPacketParam::String(s);
}
// A data parameter; no bytes travel as a length of 0 (null).
TPacketParam Data(const TBytes& d) {
  return d.empty() ? TPacketParam() : TPacketParam::Data(d);
}

int32_t NowSeconds() {
  // Masked to 31 bits so the value stays non-negative as an int32.
  return static_cast<int32_t>(QDateTime::currentSecsSinceEpoch() & 0x7FFFFFFF);
}

TBytes NowText() {
  return QDateTime::currentDateTimeUtc()
      .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss 'UTC'"))
      .toStdString();
}

} // namespace

// A caller may inject a tick source, typically for timing tests; otherwise the server creates and
// owns a steady one.
TChatServer::TChatServer(TServerConfig config, TBigInt secret, const TTickSource* ticks,
                         QObject* parent)
    : QObject(parent), Config(std::move(config)), Secret(std::move(secret)),
      KeyHex(ServerValueFor(Secret)), Ticks(ticks) {
  if (Ticks == nullptr) {
    OwnTicks = std::make_unique<TSteadyTickSource>();
    Ticks = OwnTicks.get();
  }
  // Characters are keyed by id; a character on an account records that account's index, which
  // later gates login and scripting.
  for (size_t a = 0; a < Config.Accounts.size(); ++a) {
    for (const auto& c : Config.Accounts[a].Characters) {
      TCharacter& record = Characters[c.Id];
      record.Name = c.Name;
      record.Id = c.Id;
      record.AccountIndex = static_cast<int>(a);
      NameIndex[Lower(c.Name)] = c.Id;
    }
  }
  // Known names become characters without setting AccountIndex, so these are the ones that can be
  // scripted.
  for (const auto& c : Config.KnownNames) {
    TCharacter& record = Characters[c.Id];
    record.Name = c.Name;
    record.Id = c.Id;
    NameIndex[Lower(c.Name)] = c.Id;
  }
  // A member's flags are set with emplace, so if a character is listed twice for a group, the
  // first flags stay.
  for (const auto& g : Config.Groups) {
    Groups.push_back({g.Id, g.Name});
    for (const auto& member : g.Members) {
      // "*" puts every account character into the group, but not the known-name characters.
      if (member == "*") {
        for (auto& [id, record] : Characters) {
          if (record.AccountIndex >= 0) {
            record.GroupFlags.emplace(g.Id, g.Flags);
          }
        }
      } else if (TCharacter* record = FindCharacter(member)) {
        record->GroupFlags.emplace(g.Id, g.Flags);
      }
    }
  }
  // Configured buddies whose owner or buddy name is unknown are skipped; those found are stored as
  // accepted.
  for (const auto& [owner, buddies] : Config.Buddies) {
    if (TCharacter* record = FindCharacter(owner)) {
      for (const auto& buddy : buddies) {
        if (const TCharacter* b = FindCharacter(buddy)) {
          record->Buddies[b->Id] = true;
        }
      }
    }
  }
  HousekeepingTimer.setInterval(kHousekeepingIntervalMs);
  // The timer is only started by a successful Listen.
  connect(&HousekeepingTimer, &QTimer::timeout, this, [this] { Housekeeping(); });
}

// Stopping is set before the sessions are destroyed, so any SessionEnded or ScheduleReap reached
// during destruction returns at once.
TChatServer::~TChatServer() {
  Stopping = true;
  Sessions.clear();
}

// Builds a 128-bit secret as 32 hex digits from 16 system-random bytes.
TBigInt TChatServer::RandomSecret() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (int i = 0; i < 16; ++i) {
    const auto b = static_cast<uint8_t>(QRandomGenerator::system()->bounded(256));
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 0xF]);
  }
  // A zero secret would make every shared key the same; it is one chance in
  // 2^128, but costs nothing to exclude.
  hex[0] = kDigits[1 + QRandomGenerator::system()->bounded(15)];
  return TBigInt::FromHex(hex);
}

bool TChatServer::Listen(const QHostAddress& address, quint16 port) {
  // Each call replaces the previous listener; on failure the new listener stays in place, so
  // ErrorString can report why.
  Listener = std::make_unique<QTcpServer>();
  connect(Listener.get(), &QTcpServer::newConnection, this, [this] { AcceptConnections(); });
  // Many clients may connect at the same moment (a restart, a benchmark).
  Listener->setListenBacklogSize(kListenBacklog);
  // The housekeeping timer starts only after a successful listen.
  if (!Listener->listen(address, port)) {
    return false;
  }
  HousekeepingTimer.start();
  TraceTransport(QStringLiteral("TChatServer.Listen ") + Listener->serverAddress().toString() +
                 QLatin1Char(':') + QString::number(Listener->serverPort()));
  return true;
}

quint16 TChatServer::ServerPort() const {
  return Listener ? Listener->serverPort() : 0;
}

QHostAddress TChatServer::ServerAddress() const {
  return Listener ? Listener->serverAddress() : QHostAddress();
}

QString TChatServer::ErrorString() const {
  return Listener ? Listener->errorString() : QString();
}

// Sessions stay in the list after closing until Reap erases those that have finished.
void TChatServer::Close() {
  if (Listener) {
    Listener->close();
  }
  HousekeepingTimer.stop();
  // Closing a session may end others' private groups; work on a snapshot.
  std::vector<TServerSession*> open;
  for (const auto& s : Sessions) {
    open.push_back(s.get());
  }
  for (TServerSession* s : open) {
    s->Close("The server is shutting down");
  }
}

// Closed sessions that are still waiting to be reaped are not counted.
int TChatServer::SessionCount() const {
  return static_cast<int>(std::count_if(Sessions.begin(), Sessions.end(), [](const auto& s) {
    return s->Phase() != TServerSession::TPhase::Closed;
  }));
}

bool TChatServer::IsOnline(const TBytes& characterName) const {
  const auto it = NameIndex.find(Lower(characterName));
  return it != NameIndex.end() && Characters.at(it->second).Online();
}

// Up to MaxClients sessions are admitted, and up to MaxClients more are kept only to be told at
// login that the server is full.
void TChatServer::AcceptConnections() {
  while (QTcpSocket* raw = Listener->nextPendingConnection()) {
    std::unique_ptr<QTcpSocket> socket(raw);
    // QTcpServer parents its pending sockets; clearing the parent leaves the unique_ptr as the
    // only owner.
    socket->setParent(nullptr);
    // Example: with MaxClients at 100 and 100 open, accepted sessions, the next connection is
    // refused politely; once 100 refused sessions are also open, further connections are aborted.
    const bool full = CountSessions(false) >= Config.MaxClients;
    // Refused clients are bounded too (each goes at its login or at the login time limit); past
    // that a flood of connections is cut off without a word.
    if (full && CountSessions(true) >= Config.MaxClients) {
      socket->abort();
      continue;
    }
    Sessions.push_back(std::make_unique<TServerSession>(*this, std::move(socket), Config, *Ticks));
    // The engine takes nothing but the seed before its login: the refusal answers the login, where
    // the user is shown it.
    if (full) {
      Sessions.back()->Refusal = "The server is full; try again later";
    }
    Sessions.back()->Start();
  }
}

// Counts open sessions, either those carrying a refusal or those without one, depending on
// `refused`.
int TChatServer::CountSessions(bool refused) const {
  return static_cast<int>(std::count_if(Sessions.begin(), Sessions.end(), [refused](const auto& s) {
    return s->Phase() != TServerSession::TPhase::Closed && s->Refusal.empty() != refused;
  }));
}

// Collects the late sessions first and closes them afterwards, so Sessions is not iterated while
// sessions are being closed.
void TChatServer::Housekeeping() {
  const uint32_t now = Ticks->Now();
  std::vector<TServerSession*> late;
  // Only the authorization is timed: once the character list is out, a person is choosing a
  // character, and may take as long as they like.
  for (const auto& s : Sessions) {
    // Only the AwaitingLogin phase is timed; sessions that have moved to AwaitingSelect or beyond
    // are never closed here.
    if (s->Phase() == TServerSession::TPhase::AwaitingLogin &&
        now - s->ConnectedTick() > Config.LoginTimeoutMs) {
      late.push_back(s.get());
    }
  }
  for (TServerSession* s : late) {
    s->Close("Login timed out; disconnected");
  }
}

// Logs the character out only if it is still bound to this session, so a session refused at
// character selection does not log out the character's real owner.
void TChatServer::SessionEnded(TServerSession& session) {
  if (Stopping) {
    return;
  }
  if (session.CharacterId != -1) {
    if (TCharacter* c = FindCharacter(session.CharacterId); c && c->Session == &session) {
      LogOut(*c);
    }
    session.CharacterId = -1;
  }
  ScheduleReap();
}

void TChatServer::ScheduleReap() {
  // A session may be in the middle of its own processing; it is released
  // from the event loop.
  if (!ReapPending && !Stopping) {
    // The flag folds any number of ended sessions into one queued Reap until that Reap runs.
    ReapPending = true;
    QMetaObject::invokeMethod(
        this, [this] { Reap(); }, Qt::QueuedConnection);
  }
}

// Clears the flag first, so a session that ends after this call can schedule another Reap.
void TChatServer::Reap() {
  ReapPending = false;
  // A closing session stays until its last bytes (a refusal, the reason for
  // a disconnect) have gone out.
  std::erase_if(Sessions, [](const auto& s) { return s->Finished(); });
}

// Both overloads return a pointer into Characters, or null when the id or the case-folded name is
// unknown.
TChatServer::TCharacter* TChatServer::FindCharacter(int32_t id) {
  const auto it = Characters.find(id);
  return it == Characters.end() ? nullptr : &it->second;
}

TChatServer::TCharacter* TChatServer::FindCharacter(const TBytes& name) {
  const auto it = NameIndex.find(Lower(name));
  return it == NameIndex.end() ? nullptr : FindCharacter(it->second);
}

const TChatServer::TGroup* TChatServer::FindGroup(const TGroupId& id) const {
  for (const auto& g : Groups) {
    if (g.Id == id) {
      return &g;
    }
  }
  return nullptr;
}

// Any packet other than the two login kinds that arrives from a session without a logged-in
// character raises TChatException here.
TChatServer::TCharacter& TChatServer::CharacterOf(TServerSession& session) {
  TCharacter* c = FindCharacter(session.CharacterId);
  if (c == nullptr || c->Session != &session) {
    throw TChatException("Session without a character");
  }
  return *c;
}

void TChatServer::AnnounceTo(TServerSession& session, int32_t id) {
  if (const TCharacter* c = FindCharacter(id)) {
    session.Announce(id, c->Name);
  }
}

void TChatServer::HandlePacket(TServerSession& session, uint8_t kind,
                               const std::vector<TPacketParam>& p) {
  // The two login packets are handled before CharacterOf, because no character is bound to the
  // session yet.
  if (kind == opLoginResponseGetCharList) {
    HandleLoginResponse(session, p);
    return;
  }
  if (kind == opLoginSelectCharacter) {
    HandleSelectCharacter(session, p[0].AsInteger());
    return;
  }
  TCharacter& me = CharacterOf(session);
  switch (kind) {
  case opNameLookup:
    HandleLookup(session, p[0].AsString());
    break;
  case opMessagePrivate:
    HandleTell(session, me, p);
    break;
  case opFriendAdd:
    HandleFriendAdd(session, me, p[0].AsInteger(), p[1].AsData());
    break;
  case opFriendRemove:
    HandleFriendRemove(session, me, p[0].AsInteger());
    break;
  case opPrivategroupInvite:
    PrivateGroupInvite(session, me, p[0].AsInteger());
    break;
  case opPrivategroupKick:
    PrivateGroupKick(me, p[0].AsInteger());
    break;
  case opPrivategroupJoin:
    PrivateGroupJoin(session, me, p[0].AsInteger());
    break;
  case opPrivategroupPart:
    PrivateGroupPart(me, p[0].AsInteger());
    break;
  case opPrivategroupKickall:
    PrivateGroupKickAll(me);
    break;
  case opPrivategroupMessage:
    PrivateGroupMessage(session, me, p);
    break;
  case opGroupDataSet:
    HandleGroupDataSet(session, me, p);
    break;
  case opGroupMessage:
    HandleGroupMessage(session, me, p);
    break;
  case opPing:
    // Echoes the first parameter back unchanged in the pong.
    session.Send(ipPong, {p[0]});
    break;
  default:
    // Online status, client modes and the like: accepted, nothing to do.
    break;
  }
}

// ---- Login ---------------------------------------------------------------

void TChatServer::LoginFailed(TServerSession& session, const TBytes& text) {
  // Tells the client why, then closes the session with no further reason, so the error packet is
  // the last thing sent.
  TraceEngine(QStringLiteral("TChatServer login refused for ") + session.PeerText() +
              QStringLiteral(": ") + QString::fromStdString(text));
  session.Send(ipLoginResultError, {Str(text)});
  session.Close({});
}

// p[1] is the user name and p[2] the encrypted login key; both must agree, and the key must have
// been made for this session's seed.
void TChatServer::HandleLoginResponse(TServerSession& session, const std::vector<TPacketParam>& p) {
  // A refused session still waits for its login, so its refusal can be shown as a login error.
  if (!session.Refusal.empty()) {
    LoginFailed(session, session.Refusal);
    return;
  }
  const TBytes& user = p[1].AsString();
  TLoginKeyContents contents;
  try {
    contents = DecodeLoginKey(p[2].AsString(), Secret);
  } catch (const TChatException&) {
    LoginFailed(session, "Malformed login key");
    return;
  }
  // A key made for another seed is a replay, not a login.
  if (contents.Seed != session.Seed()) {
    LoginFailed(session, "Malformed login key");
    return;
  }
  int account = -1;
  // The loop does not break, so if two accounts match ignoring ASCII case, the later one is used.
  for (size_t a = 0; a < Config.Accounts.size(); ++a) {
    if (Lower(Config.Accounts[a].Name) == Lower(user)) {
      account = static_cast<int>(a);
    }
  }
  // The user name is compared ignoring case, both against the account and against the key; the
  // password is compared exactly.
  if (account < 0 || Lower(contents.User) != Lower(user) ||
      contents.Password != Config.Accounts[static_cast<size_t>(account)].Password) {
    LoginFailed(session, "Invalid user name or password");
    return;
  }
  // Remembered so that HandleSelectCharacter can check the chosen character belongs to this
  // account.
  session.AccountIndex = account;
  std::vector<int32_t> ids;
  std::vector<TBytes> names;
  std::vector<int32_t> numbers;
  std::vector<int32_t> online;
  for (const auto& c : Config.Accounts[static_cast<size_t>(account)].Characters) {
    ids.push_back(c.Id);
    names.push_back(c.Name);
    // A constant 1 is sent for every character in this column.
    numbers.push_back(1);
    // Online is judged by an attached session only.
    online.push_back(Characters[c.Id].Session != nullptr ? 1 : 0);
    // The character list puts these names into the client's cache.
    session.MarkAnnounced(c.Id);
  }
  session.Send(ipLoginCharacterList,
               {TPacketParam::IntegerArray(ids), TPacketParam::StringArray(names),
                TPacketParam::IntegerArray(numbers), TPacketParam::IntegerArray(online)});
  // Leaving AwaitingLogin stops the login timeout for this session.
  session.SetPhase(TServerSession::TPhase::AwaitingSelect);
}

// Refuses a character from another account and a character already in use; otherwise the session
// logs in as it.
void TChatServer::HandleSelectCharacter(TServerSession& session, int32_t id) {
  TCharacter* c = FindCharacter(id);
  if (c == nullptr || c->AccountIndex != session.AccountIndex) {
    LoginFailed(session, "That character is not on this account");
    return;
  }
  if (c->Session != nullptr) {
    LoginFailed(session, "That character is already logged in");
    return;
  }
  LogIn(session, *c);
}

// Order matters: the login result, then the names of every id about to be used, then the buddies,
// the groups, the stored tells, and finally the news to others that this character is online.
void TChatServer::LogIn(TServerSession& session, TCharacter& me) {
  TraceEngine(QStringLiteral("TChatServer.LogIn ") + Utf8Text(me.Name));
  // Binds the character and the session both ways; from here on CharacterOf succeeds for this
  // session.
  me.Session = &session;
  session.CharacterId = me.Id;
  session.SetPhase(TServerSession::TPhase::LoggedIn);
  session.Send(ipLoginResultOK, {});

  // Every id this login is about to use is announced first.
  for (const auto& [id, accepted] : me.Buddies) {
    AnnounceTo(session, id);
  }
  for (const auto& t : me.Offline) {
    AnnounceTo(session, t.SenderId);
  }
  // Announced in a loop of its own above so that the client knows every name before any buddy or
  // tell refers to it.
  for (const auto& [id, accepted] : me.Buddies) {
    SendFriend(session, Characters.at(id), accepted);
  }
  // Only the groups this character has flags for are sent, each with its stored flags.
  for (const auto& g : Groups) {
    if (const auto it = me.GroupFlags.find(g.Id); it != me.GroupFlags.end()) {
      SendGroupJoin(session, g, it->second);
    }
  }
  // Tells that waited for this character: a notice with the sender and the
  // date, then the tell itself.
  while (!me.Offline.empty()) {
    // Delivered oldest first and removed as they are sent; each one yields a notice carrying the
    // sender's name and the date it was stored, then the tell itself.
    const TOfflineTell t = std::move(me.Offline.front());
    me.Offline.pop_front();
    const TBytes senderName = Characters.at(t.SenderId).Name;
    session.Send(ipOfflineMessage,
                 {Int(t.SenderId), Int(NowSeconds()), Int(0),
                  Data(TStringsBlob({senderName, t.Date}).Encode(opMessagePrivate))});
    session.Send(ipMessagePrivate, {Int(t.SenderId), Str(t.Text), Data(t.Data)});
  }
  // Buddies hear of the login only after this client has its whole state.
  PushOnlineState(me);
  if (OnCharacterLogIn) {
    OnCharacterLogIn(me.Name);
  }
}

// Runs only from SessionEnded, once the session has ended.
void TChatServer::LogOut(TCharacter& me) {
  TraceEngine(QStringLiteral("TChatServer.LogOut ") + Utf8Text(me.Name));
  // Cleared first, so the private-group steps below send nothing to this character's own session.
  me.Session = nullptr;
  // Its own private group ends; it leaves every other one.
  PrivateGroupKickAll(me);
  PrivateGroups.erase(me.Id);
  // The hosts are gathered first and parted afterwards; each host's group is one where the
  // character was a member or an invitee.
  std::vector<int32_t> hosts;
  for (const auto& [hostId, group] : PrivateGroups) {
    if (group.Members.count(me.Id) != 0 || group.Invited.count(me.Id) != 0) {
      hosts.push_back(hostId);
    }
  }
  for (int32_t hostId : hosts) {
    PrivateGroupPart(me, hostId);
  }
  PushOnlineState(me);
  if (OnCharacterLogOut) {
    OnCharacterLogOut(me.Name);
  }
}

// Tells each logged-in character that has this one as a buddy about its current state, using that
// owner's own accepted flag.
void TChatServer::PushOnlineState(const TCharacter& character) {
  for (auto& [id, other] : Characters) {
    if (other.Session == nullptr || &other == &character) {
      continue;
    }
    // Only owners who listed this character are told; the character itself is skipped.
    if (const auto it = other.Buddies.find(character.Id); it != other.Buddies.end()) {
      SendFriend(*other.Session, character, it->second);
    }
  }
}

// The buddy's name is announced before the packet that uses its id; the data parameter is a single
// byte, 1 when accepted and 0 when not.
void TChatServer::SendFriend(TServerSession& session, const TCharacter& buddy, bool accepted) {
  session.Announce(buddy.Id, buddy.Name);
  session.Send(ipFriendAdded, {Int(buddy.Id), Int(buddy.Online() ? 1 : 0),
                               TPacketParam::Data(TBytes(1, accepted ? '\x01' : '\x00'))});
}

// Also sent after a flag change to confirm the group's new flags.
void TChatServer::SendGroupJoin(TServerSession& session, const TGroup& group, uint32_t flags) {
  session.Send(ipGroupJoin, {TPacketParam::GroupId(group.Id), Str(group.Name),
                             Int(static_cast<int32_t>(flags)), TPacketParam()});
}

// ---- Chat ----------------------------------------------------------------

void TChatServer::HandleLookup(TServerSession& session, const TBytes& name) {
  // A hook that returns false suppresses the answer entirely.
  if (OnLookup && !OnLookup(name)) {
    return;
  }
  // Longer names are treated as unknown without a search.
  const TCharacter* c = name.size() <= kMaxNameLength ? FindCharacter(name) : nullptr;
  if (c == nullptr) {
    // The client waits for an answer carrying the very name it asked for. A name too long to
    // fit beside the id cannot be answered, and a look-up left unanswered would keep the client
    // waiting until the connection ends; ending it now at least tells the user why.
    if (name.size() + 6 > kMaxPayload) {
      session.Close("Name too long to look up; disconnected");
      return;
    }
    // Unknown names are answered with id -1 and the name exactly as asked, so the client can match
    // the reply.
    session.Send(ipLookupResult, {Int(-1), Str(name)});
    return;
  }
  // The name is announced under the character's real spelling, which may differ in case from what
  // was asked.
  session.Announce(c->Id, c->Name);
  session.Send(ipLookupResult, {Int(c->Id), Str(c->Name)});
}

void TChatServer::HandleTell(TServerSession& session, TCharacter& sender,
                             const std::vector<TPacketParam>& p) {
  // p[0] is the recipient id, p[1] the text and p[2] the extra data.
  TCharacter* to = FindCharacter(p[0].AsInteger());
  if (to == nullptr) {
    session.SendSystemMessage("No such character");
    return;
  }
  const TBytes& text = p[1].AsString();
  const TBytes& data = p[2].AsData();
  // Tells to a scripted character go to OnScriptedTell and are never stored; without a hook they
  // are dropped.
  if (to->Scripted) {
    if (OnScriptedTell) {
      OnScriptedTell(sender.Name, to->Name, text);
    }
    return;
  }
  // An online recipient gets the tell at once, after the sender's name.
  if (to->Session != nullptr) {
    to->Session->Announce(sender.Id, sender.Name);
    to->Session->Send(ipMessagePrivate, {Int(sender.Id), Str(text), Data(data)});
    return;
  }
  // Once the recipient's queue holds MaxOfflineMessages tells, further tells are refused with a
  // notice to the sender.
  if (static_cast<int>(to->Offline.size()) >= Config.MaxOfflineMessages) {
    session.SendSystemMessage(
        FormatMessage("%s is offline and cannot receive more messages", {to->Name}));
    return;
  }
  // Stored with the date as text, which LogIn later shows in its notice.
  to->Offline.push_back({sender.Id, NowText(), text, data});
  session.Announce(to->Id, to->Name);
  // Confirms storage to the sender as an offline notice carrying the recipient's name.
  session.Send(ipOfflineMessage, {Int(to->Id), Int(NowSeconds()), Int(0),
                                  Data(TStringsBlob({to->Name}).Encode(opMessagePrivate))});
}

void TChatServer::HandleGroupMessage(TServerSession& session, TCharacter& sender,
                                     const std::vector<TPacketParam>& p) {
  // Membership means having a flags entry for the group; muted members may still send.
  const TGroup* group = FindGroup(p[0].AsGroupId());
  if (group == nullptr || sender.GroupFlags.count(group->Id) == 0) {
    session.SendSystemMessage("You are not in that group");
    return;
  }
  const TBytes& text = p[1].AsString();
  const TBytes& data = p[2].AsData();
  // The sender's id makes what everyone receives 4 bytes longer than what
  // the sender sent.
  if (5 + 4 + 2 + text.size() + 2 + data.size() > kMaxPayload) {
    // Example: a 100-byte text with no data counts 5 + 4 + 2 + 100 + 2 = 113 bytes against
    // kMaxPayload.
    session.SendSystemMessage("Your message is too long");
    return;
  }
  BroadcastGroupMessage(*group, sender, text, data);
}

// Reaches every logged-in member of the group except those who muted it; a muted sender still gets
// its own message back.
void TChatServer::BroadcastGroupMessage(const TGroup& group, const TCharacter& sender,
                                        const TBytes& text, const TBytes& data) {
  for (auto& [id, member] : Characters) {
    if (member.Session == nullptr) {
      continue;
    }
    const auto it = member.GroupFlags.find(group.Id);
    // A muted member hears nothing from others, but receives its own messages.
    if (it == member.GroupFlags.end() || (IsMuted(it->second) && &member != &sender)) {
      continue;
    }
    // Every recipient learns the sender's name before the message that carries its id.
    member.Session->Announce(sender.Id, sender.Name);
    member.Session->Send(ipGroupMessage,
                         {TPacketParam::GroupId(group.Id), Int(sender.Id), Str(text), Data(data)});
  }
}

// Stores the client's flags verbatim (this is how the mute bits are set) and confirms them with a
// group-join packet.
void TChatServer::HandleGroupDataSet(TServerSession& session, TCharacter& me,
                                     const std::vector<TPacketParam>& p) {
  const TGroup* group = FindGroup(p[0].AsGroupId());
  const auto it = group ? me.GroupFlags.find(group->Id) : me.GroupFlags.end();
  if (it == me.GroupFlags.end()) {
    session.SendSystemMessage("You are not in that group");
    return;
  }
  // The value is stored without any masking; IsMuted then reads the mute bits from it.
  it->second = static_cast<uint32_t>(p[1].AsInteger());
  SendGroupJoin(session, *group, it->second);
}

// Adding again only updates the accepted flag; the buddy is not told.
void TChatServer::HandleFriendAdd(TServerSession& session, TCharacter& owner, int32_t id,
                                  const TBytes& data) {
  const TCharacter* buddy = FindCharacter(id);
  if (buddy == nullptr || buddy == &owner) {
    session.SendSystemMessage("No such character");
    return;
  }
  // Accepted only when the data starts with byte 1; empty data means not accepted.
  const bool accepted = !data.empty() && data[0] == '\x01';
  owner.Buddies[id] = accepted;
  SendFriend(session, *buddy, accepted);
}

// Fails with a notice both for an unknown id and for an id that is not on the list.
void TChatServer::HandleFriendRemove(TServerSession& session, TCharacter& owner, int32_t id) {
  const TCharacter* buddy = FindCharacter(id);
  if (buddy == nullptr || owner.Buddies.erase(id) == 0) {
    session.SendSystemMessage("That character is not on your buddy list");
    return;
  }
  session.Announce(buddy->Id, buddy->Name);
  session.Send(ipFriendRemoved, {Int(id)});
}

// ---- Private groups ------------------------------------------------------

void TChatServer::ToPrivateGroup(int32_t hostId, uint8_t kind,
                                 const std::vector<TPacketParam>& values,
                                 const std::vector<int32_t>& announce) {
  // Recipients are the host and every current member; characters without a session are skipped.
  const auto it = PrivateGroups.find(hostId);
  // The host is a recipient even when the group has no entry yet.
  std::vector<int32_t> recipients{hostId};
  if (it != PrivateGroups.end()) {
    recipients.insert(recipients.end(), it->second.Members.begin(), it->second.Members.end());
  }
  for (int32_t id : recipients) {
    TCharacter* c = FindCharacter(id);
    if (c == nullptr || c->Session == nullptr) {
      continue;
    }
    // Each recipient gets the host's name, then each id in `announce`, before the packet.
    AnnounceTo(*c->Session, hostId);
    for (int32_t a : announce) {
      AnnounceTo(*c->Session, a);
    }
    c->Session->Send(kind, values);
  }
}

// Only a different, online character with a session can be invited; scripted characters have no
// session, so they are refused.
void TChatServer::PrivateGroupInvite(TServerSession& session, TCharacter& host, int32_t targetId) {
  TCharacter* target = FindCharacter(targetId);
  if (target == nullptr || target->Session == nullptr || target == &host) {
    session.SendSystemMessage("That character is not online");
    return;
  }
  // operator[] creates the host's group on its first invitation.
  TPrivateGroup& group = PrivateGroups[host.Id];
  if (group.Members.count(targetId) != 0) {
    session.SendSystemMessage(FormatMessage("%s is already in your private group", {target->Name}));
    return;
  }
  // A repeated invitation keeps a single entry but sends the invite again.
  group.Invited.insert(targetId);
  target->Session->Announce(host.Id, host.Name);
  target->Session->Send(ipPrivategroupInvited, {Int(host.Id)});
}

// Silently does nothing when the host has no group or the target is neither invited nor a member.
void TChatServer::PrivateGroupKick(TCharacter& host, int32_t targetId) {
  const auto it = PrivateGroups.find(host.Id);
  if (it == PrivateGroups.end()) {
    return;
  }
  // A pending invitation is withdrawn without any message.
  it->second.Invited.erase(targetId);
  // The rest runs only for actual members.
  if (it->second.Members.erase(targetId) == 0) {
    return;
  }
  if (TCharacter* target = FindCharacter(targetId); target && target->Session) {
    target->Session->Send(ipPrivategroupKicked, {Int(host.Id)});
  }
  // Sent after the erase, so the host and the remaining members are told, while the kicked member
  // is not.
  ToPrivateGroup(host.Id, ipPrivategroupClientPart, {Int(host.Id), Int(targetId)}, {targetId});
}

// Empties the host's group but keeps its entry; callers that end the group for good erase it
// afterwards.
void TChatServer::PrivateGroupKickAll(TCharacter& host) {
  const auto it = PrivateGroups.find(host.Id);
  if (it == PrivateGroups.end()) {
    return;
  }
  // Members are taken out before any message is sent, so the loop works on its own copy.
  const std::set<int32_t> members = std::move(it->second.Members);
  it->second.Members.clear();
  it->second.Invited.clear();
  for (int32_t id : members) {
    TCharacter* member = FindCharacter(id);
    if (member && member->Session) {
      member->Session->Send(ipPrivategroupKicked, {Int(host.Id)});
    }
    // The host is told of each departure only when it has a session, which is never the case
    // during LogOut.
    if (host.Session) {
      AnnounceTo(*host.Session, id);
      host.Session->Send(ipPrivategroupClientPart, {Int(host.Id), Int(id)});
    }
  }
}

// Joining uses up the invitation, so the same invitation cannot be used twice.
void TChatServer::PrivateGroupJoin(TServerSession& session, TCharacter& joiner, int32_t hostId) {
  const auto it = PrivateGroups.find(hostId);
  if (it == PrivateGroups.end() || it->second.Invited.erase(joiner.Id) == 0) {
    session.SendSystemMessage("You have not been invited to that private group");
    return;
  }
  // Who is there already, then everyone hears of the newcomer.
  for (int32_t id : it->second.Members) {
    // The host's name is announced once per member, so with no members the newcomer gets nothing
    // here.
    AnnounceTo(session, hostId);
    AnnounceTo(session, id);
    session.Send(ipPrivategroupClientJoin, {Int(hostId), Int(id)});
  }
  // Inserted before the broadcast, so the newcomer also receives its own join.
  it->second.Members.insert(joiner.Id);
  ToPrivateGroup(hostId, ipPrivategroupClientJoin, {Int(hostId), Int(joiner.Id)}, {joiner.Id});
}

// A host that leaves ends its group; an invitee that leaves declines; a member that leaves parts;
// anyone else is ignored.
void TChatServer::PrivateGroupPart(TCharacter& leaver, int32_t hostId) {
  if (hostId == leaver.Id) {
    // Leaving one's own group ends it.
    PrivateGroupKickAll(leaver);
    return;
  }
  const auto it = PrivateGroups.find(hostId);
  if (it == PrivateGroups.end()) {
    return;
  }
  // Declining tells only the host.
  if (it->second.Invited.erase(leaver.Id) != 0) {
    // An invitation turned down.
    if (TCharacter* host = FindCharacter(hostId); host && host->Session) {
      AnnounceTo(*host->Session, leaver.Id);
      host->Session->Send(ipPrivategroupDeclined, {Int(hostId), Int(leaver.Id)});
    }
    return;
  }
  // Nothing happens if the leaver was not a member.
  if (it->second.Members.erase(leaver.Id) == 0) {
    return;
  }
  const std::vector<TPacketParam> values{Int(hostId), Int(leaver.Id)};
  // The leaver is told directly, because it is already out of Members and ToPrivateGroup would not
  // reach it.
  if (leaver.Session) {
    AnnounceTo(*leaver.Session, hostId);
    leaver.Session->Send(ipPrivategroupClientPart, values);
  }
  ToPrivateGroup(hostId, ipPrivategroupClientPart, values, {leaver.Id});
}

void TChatServer::PrivateGroupMessage(TServerSession& session, TCharacter& sender,
                                      const std::vector<TPacketParam>& p) {
  // p[0] is the host id, naming whose group the message is for.
  const int32_t hostId = p[0].AsInteger();
  const auto it = PrivateGroups.find(hostId);
  // The host may always write to its own group, even before the group has an entry; then only the
  // host receives it.
  const bool inGroup =
      hostId == sender.Id || (it != PrivateGroups.end() && it->second.Members.count(sender.Id));
  if (!inGroup) {
    session.SendSystemMessage("You are not in that private group");
    return;
  }
  const TBytes& text = p[1].AsString();
  const TBytes& data = p[2].AsData();
  // The fixed numbers count the bytes of the message's other fields, so text and data must fit in
  // what remains of kMaxPayload.
  if (4 + 4 + 2 + text.size() + 2 + data.size() > kMaxPayload) {
    session.SendSystemMessage("Your message is too long");
    return;
  }
  ToPrivateGroup(hostId, ipPrivategroupMessage,
                 {Int(hostId), Int(sender.Id), Str(text), Data(data)}, {sender.Id});
}

// ---- Scripted characters -------------------------------------------------

bool TChatServer::SetScriptedOnline(const TBytes& name, bool online) {
  // Returns false for unknown names and for account characters; returns true when the state is
  // already as requested.
  TCharacter* c = FindCharacter(name);
  // Account characters are played by their players only.
  if (c == nullptr || c->AccountIndex >= 0) {
    return false;
  }
  // Returning before any change keeps buddies from getting a repeated notice.
  if (c->Scripted == online) {
    return true;
  }
  c->Scripted = online;
  // Going offline ends the character's private group and erases it.
  if (!online) {
    // Its private group ends with it.
    PrivateGroupKickAll(*c);
    PrivateGroups.erase(c->Id);
  }
  // Buddies hear of the change either way.
  PushOnlineState(*c);
  return true;
}

bool TChatServer::ScriptedGroupMessage(const TBytes& from, const TBytes& groupName,
                                       const TBytes& text, const TBytes& data) {
  // The sender must be a scripted character that is currently online.
  const TCharacter* sender = FindCharacter(from);
  // The group is found by exact name; the first match is used.
  const auto group = std::find_if(Groups.begin(), Groups.end(),
                                  [&](const TGroup& g) { return g.Name == groupName; });
  if (sender == nullptr || !sender->Scripted || group == Groups.end() ||
      5 + 4 + 2 + text.size() + 2 + data.size() > kMaxPayload) {
    return false;
  }
  BroadcastGroupMessage(*group, *sender, text, data);
  return true;
}

bool TChatServer::ScriptedTell(const TBytes& from, const TBytes& to, const TBytes& text,
                               const TBytes& data) {
  // The recipient must be a known character that is not scripted.
  const TCharacter* sender = FindCharacter(from);
  TCharacter* recipient = FindCharacter(to);
  // An offline member of the cast may still leave a message.
  if (sender == nullptr || sender->AccountIndex >= 0 || recipient == nullptr ||
      recipient->Scripted || 4 + 2 + text.size() + 2 + data.size() > kMaxPayload) {
    return false;
  }
  // An online recipient gets the tell at once, as a player's tell would arrive.
  if (recipient->Session != nullptr) {
    recipient->Session->Announce(sender->Id, sender->Name);
    recipient->Session->Send(ipMessagePrivate, {Int(sender->Id), Str(text), Data(data)});
    return true;
  }
  // Only account characters can hold offline tells, and only up to MaxOfflineMessages; this
  // queueing sends no notice, because the sender has no session.
  if (recipient->AccountIndex < 0 ||
      static_cast<int>(recipient->Offline.size()) >= Config.MaxOfflineMessages) {
    return false;
  }
  // Delivered at that character's next login, just like a player's tell.
  recipient->Offline.push_back({sender->Id, NowText(), text, data});
  return true;
}

bool TChatServer::ScriptedInvite(const TBytes& host, const TBytes& target) {
  // Works like PrivateGroupInvite, with failures reported by the return value instead of a notice.
  TCharacter* h = FindCharacter(host);
  TCharacter* t = FindCharacter(target);
  if (h == nullptr || !h->Scripted || t == nullptr || t->Session == nullptr) {
    return false;
  }
  // Creates the host's group on first use.
  TPrivateGroup& group = PrivateGroups[h->Id];
  // An existing member cannot be invited again.
  if (group.Members.count(t->Id) != 0) {
    return false;
  }
  group.Invited.insert(t->Id);
  t->Session->Announce(h->Id, h->Name);
  t->Session->Send(ipPrivategroupInvited, {Int(h->Id)});
  return true;
}

bool TChatServer::ScriptedPrivateGroupMessage(const TBytes& host, const TBytes& text) {
  // Only a scripted host may send; the message carries no data, so only the text counts toward the
  // size.
  const TCharacter* h = FindCharacter(host);
  if (h == nullptr || !h->Scripted || 4 + 4 + 2 + text.size() + 2 > kMaxPayload) {
    return false;
  }
  const auto it = PrivateGroups.find(h->Id);
  // Returns false when no member would receive it.
  if (it == PrivateGroups.end() || it->second.Members.empty()) {
    return false;
  }
  // The host's id appears twice, as the group and as the sender.
  ToPrivateGroup(h->Id, ipPrivategroupMessage, {Int(h->Id), Int(h->Id), Str(text), TPacketParam()},
                 {h->Id});
  return true;
}

// Lists characters with an attached session only; scripted characters have none, so they are not
// included.
std::vector<TBytes> TChatServer::LoggedInNames() const {
  std::vector<TBytes> names;
  for (const auto& [id, c] : Characters) {
    if (c.Session != nullptr) {
      names.push_back(c.Name);
    }
  }
  return names;
}

} // namespace tessra
