/*
 * Drives the chat server with raw clients that send malformed, random, out-of-order or oversized
 * traffic, or stop reading. Each offender must get the expected refusal or be closed, while the
 * engine client Bob keeps getting answers. The fixture builds the server from the test config with
 * a byte-rate limit and a login timeout, on a manual tick source the tests advance before calling
 * Housekeeping. Raw clients live in Raws, so their sockets stay open until cleared or until the
 * fixture ends. UnlimitedClients turns the rate limit off by setting Limit before SetUp reads it.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "common/TickSource.h"
#include "server/ChatServer.h"
#include "server/ServerConfig.h"
#include "server/ServerTestSupport.h"

using namespace tessra;
using namespace tessra::test;

namespace {

// A bare frame header: a 16-bit packet number, then a 16-bit payload length, both big-endian. For
// example, Header(2, 0x8000) gives the bytes 00 02 80 00.
TBytes Header(uint16_t number, uint16_t length) {
  return TBytes{static_cast<char>(number >> 8), static_cast<char>(number & 0xFF),
                static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)};
}

// A server with a byte-rate limit on a clock the test moves, one
// well-behaved engine logged in, and raw clients that misbehave.
class HostileClients : public ::testing::Test {
protected:
  void SetUp() override {
    TServerConfig config = ParseServerConfig(kTestConfig);
    // Limit is read here, so a subclass must set it in its constructor, before SetUp runs.
    config.MaxBytesPerSecond = Limit;
    // 10000 ms: the timeout test advances 9000 ms, and the client is still open, then 2000 ms
    // more, and it is closed.
    config.LoginTimeoutMs = 10000;
    // The server reads time only from Ticks, so its clock moves only through Advance. Ticks is
    // declared before Server, so it is destroyed after it.
    Server = std::make_unique<TChatServer>(std::move(config), TestSecret(), &Ticks);
    ASSERT_TRUE(Server->Listen(QHostAddress::LocalHost, 0));
    Bob = std::make_unique<TEngineClient>(Server->ServerPort(), Server->ServerKeyHex());
    // Bob is logged in before every test, so SessionCount and ConnectionCount always include him.
    ASSERT_TRUE(Bob->LogIn("b1", "pw2", "Bob"));
  }

  TRawClient& Raw() {
    // Each raw client connects at once and is owned by Raws; clearing Raws closes them all.
    Raws.push_back(std::make_unique<TRawClient>(Server->ServerPort()));
    return *Raws.back();
  }
  TRawClient& RawAnn() {
    TRawClient& ann = Raw();
    // 101 is Ann's character id; the character-list test shows that account a1 owns 101 and 102.
    EXPECT_TRUE(ann.LogIn("a1", "pw1", Server->ServerKeyHex(), 101));
    return ann;
  }

  // The well-behaved client still gets its answers.
  void ExpectBobUnaffected() {
    // A name lookup round trip: Cat must still resolve to 301 while Bob stays online.
    EXPECT_EQ(Bob->Chat->NameList().GetID("Cat"), 301);
    EXPECT_TRUE(Server->IsOnline("Bob"));
  }

  int64_t Limit = 4096;
  TManualTickSource Ticks;
  std::unique_ptr<TChatServer> Server;
  std::unique_ptr<TEngineClient> Bob;
  std::vector<std::unique_ptr<TRawClient>> Raws;
};

// Before the login the engine accepts no "Message System": a client that is refusing its login
// hears why in a "Login Result Error", any other one is closed without a word.
TEST_F(HostileClients, BadFramesBeforeTheLoginCloseTheSender) {
  struct TCase {
    const char* Name;
    TBytes Bytes;
    std::string Refusal; // empty: closed after the seed with nothing more
  };
  // Frames longer than 32767 bytes, the 0xFFFF length and unknown types are closed without a word.
  // A packet 2 frame that decodes as a login response but is broken gets a refusal first: a string
  // length of 0x7F00 overruns an 8-byte payload, and a length field with the top bit set is
  // refused.
  const std::vector<TCase> cases = {
      {"tell before login",
       TVeyraChatOutgoingPacket(
           opMessagePrivate,
           {TPacketParam::Integer(201), TPacketParam::String("hi"), TPacketParam::Data("\x00")})
           .BuildFrame(),
       ""},
      {"payload length over 32767", Header(2, 0x8000) + TBytes(16, 'x'), ""},
      {"length 0xFFFF", Header(2, 0xFFFF), ""},
      {"string longer than its payload", Header(2, 8) + TBytes{0, 0, 0, 0, 0x7F, 0x00, 'a', 'b'},
       "Malformed packet \"Login Response GetCharList\": Stream read error; disconnected"},
      {"length field with the top bit", Header(2, 6) + TBytes{0, 0, 0, 0, '\x80', 0},
       "Malformed packet \"Login Response GetCharList\""},
      {"unknown type", Header(0x1234, 0), ""},
      {"garbage login key",
       TVeyraChatOutgoingPacket(opLoginResponseGetCharList,
                                {TPacketParam::Integer(0), TPacketParam::String("a1"),
                                 TPacketParam::String("zz-not-a-key")})
           .BuildFrame(),
       "Malformed login key"},
  };
  for (const auto& c : cases) {
    TRawClient& raw = Raw();
    // The login seed is always the first packet, so a silent close leaves it as the only one.
    ASSERT_TRUE(raw.Take(ipLoginSeed)) << c.Name;
    raw.SendRaw(c.Bytes);
    EXPECT_TRUE(raw.WaitClosed()) << c.Name;
    if (c.Refusal.empty()) {
      EXPECT_EQ(raw.Packets.size(), 1u) << c.Name;
    } else {
      ASSERT_EQ(raw.Packets.size(), 2u) << c.Name;
      ASSERT_EQ(raw.Packets[1].Kind, ipLoginResultError) << c.Name;
      // Only a prefix is compared, since some refusals carry more text after it.
      EXPECT_EQ(raw.Packets[1].Params[0].AsString().substr(0, c.Refusal.size()), c.Refusal)
          << c.Name;
    }
  }
  ExpectBobUnaffected();
  // The server must close every raw connection, leaving only Bob's.
  EXPECT_TRUE(WaitUntil([&] { return Server->ConnectionCount() == 1; }));
}

TEST_F(HostileClients, RandomBytesNeverHurtTheServer) {
  QRandomGenerator random(42);
  for (int round = 0; round < 20; ++round) {
    TRawClient& raw = Raw();
    // Each round sends 1 to 2999 random bytes, since the upper bound is excluded.
    TBytes noise(static_cast<size_t>(random.bounded(1, 3000)), '\0');
    for (char& b : noise) {
      b = static_cast<char>(random.bounded(256));
    }
    raw.SendRaw(noise);
  }
  // Truncated frames simply wait for the rest; every other one ends its
  // connection. Either way the well-behaved client carries on.
  ExpectBobUnaffected();
  // Clearing Raws closes any raw client still waiting on a truncated frame, so the count can fall
  // back to Bob's single connection.
  Raws.clear();
  EXPECT_TRUE(WaitUntil([&] { return Server->ConnectionCount() == 1; }));
}

TEST_F(HostileClients, KindsOutOfOrderAfterTheLogin) {
  TRawClient& ann = RawAnn();
  // Ann is already logged in, so selecting a character is a packet kind her state does not allow.
  ann.Send(opLoginSelectCharacter, {TPacketParam::Integer(101)});
  EXPECT_EQ(ann.SystemText(), "Packet type Login Select Character not allowed in state Logged In; "
                              "disconnected");
  EXPECT_TRUE(ann.WaitClosed());
  // Ann's logout is seen by the others at once.
  EXPECT_TRUE(WaitUntil([&] { return !Server->IsOnline("Ann"); }));
  ExpectBobUnaffected();
}

TEST_F(HostileClients, ASelectionOfAnotherAccountsCharacterIsRefused) {
  TRawClient& raw = Raw();
  const auto seed = raw.Take(ipLoginSeed);
  ASSERT_TRUE(seed);
  // A login key for a1 built from the seed this connection just received, so the character list
  // follows.
  raw.Send(opLoginResponseGetCharList,
           {TPacketParam::Integer(0), TPacketParam::String("a1"),
            TPacketParam::String(GenLoginKey("a1", seed->Params[0].AsString(), "pw1",
                                             Server->ServerKeyHex(), SystemRandomByte))});
  const auto list = raw.Take(ipLoginCharacterList);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Params[0].AsIntegerArray(), (std::vector<int32_t>{101, 102}));
  EXPECT_EQ(list->Params[1].AsStringArray(), (std::vector<TBytes>{"Ann", "Abe"}));
  // 201 is not among a1's characters listed above, so the server must refuse the choice and close.
  raw.Send(opLoginSelectCharacter, {TPacketParam::Integer(201)});
  const auto refusal = raw.Take(ipLoginResultError);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->Params[0].AsString(), "That character is not on this account");
  EXPECT_TRUE(raw.WaitClosed());
}

TEST_F(HostileClients, AKeyForAnotherSeedIsRefused) {
  TRawClient& raw = Raw();
  ASSERT_TRUE(raw.Take(ipLoginSeed));
  raw.Send(opLoginResponseGetCharList,
           {TPacketParam::Integer(0), TPacketParam::String("a1"),
            TPacketParam::String(GenLoginKey("a1", "an old seed", "pw1", Server->ServerKeyHex(),
                                             SystemRandomByte))});
  const auto refusal = raw.Take(ipLoginResultError);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->Params[0].AsString(), "Malformed login key");
}

TEST_F(HostileClients, AFloodIsCutOffAndTheLimitRefillsWithTime) {
  TRawClient& ann = RawAnn();
  // Well under the limit, with time passing between bursts: fine.
  const TBytes ping =
      TVeyraChatOutgoingPacket(opPing, {TPacketParam::Data(TBytes(96, 'p'))}).BuildFrame();
  for (int second = 0; second < 3; ++second) {
    // A second passes before each burst, so the allowance refills between them; without Advance
    // the three bursts would count against a single second.
    Ticks.Advance(1000);
    TBytes burst;
    for (int i = 0; i < 30; ++i) {
      burst += ping;
    }
    ann.SendRaw(burst);
    for (int i = 0; i < 30; ++i) {
      ASSERT_TRUE(ann.Take(ipPong)) << second << "/" << i;
    }
  }
  // Far more than the limit at once.
  TBytes flood;
  // At least 20000 bytes in one send, far over 4096, must bring the flood message and a close.
  while (flood.size() < 20000) {
    flood += ping;
  }
  ann.SendRaw(flood);
  EXPECT_EQ(ann.SystemText(), "Flood protection: more than 4096 bytes per second; disconnected");
  EXPECT_TRUE(ann.WaitClosed());
  ExpectBobUnaffected();
}

TEST_F(HostileClients, ALoginThatTakesTooLongIsClosedWithoutAPacket) {
  TRawClient& idle = Raw();
  ASSERT_TRUE(idle.Take(ipLoginSeed));
  // 9000 ms is under the 10000 ms timeout, so the idle client survives this Housekeeping with Bob,
  // which gives two sessions; the next 2000 ms pass the limit.
  Ticks.Advance(9000);
  Server->Housekeeping();
  EXPECT_TRUE(Server->SessionCount() == 2);
  Ticks.Advance(2000);
  Server->Housekeeping();
  EXPECT_TRUE(idle.WaitClosed());
  // Nothing the engine could not take in its state before the login.
  EXPECT_EQ(idle.Packets.size(), 1u);
  // A logged-in client has no such limit.
  ExpectBobUnaffected();
}

TEST_F(HostileClients, TheCharacterChoiceHasNoTimeLimit) {
  // The user leaves the character dialog open for an hour.
  TEngineClient ann(Server->ServerPort(), Server->ServerKeyHex());
  ASSERT_TRUE(ann.Connect("a1", "pw1"));
  // An hour passes after the key was accepted while the character list is open, and the session
  // count stays at two.
  Ticks.Advance(3600 * 1000);
  Server->Housekeeping();
  EXPECT_EQ(Server->SessionCount(), 2);
  EXPECT_NO_THROW(ann.Chat->Login2("Ann"));
  EXPECT_TRUE(WaitUntil([&] { return ann.Has("Login") || ann.Has("Disconnect"); }));
  // The login comes right after the first event, with no disconnect or exception in between.
  EXPECT_EQ(ann.IndexOf("Login"), 1);
  EXPECT_FALSE(ann.Has("Exception", true));
  EXPECT_FALSE(ann.Has("Disconnect"));
}

// Large packets from a client with no byte-rate limit.
class UnlimitedClients : public HostileClients {
protected:
  // Set in the constructor so the value is in place when HostileClients::SetUp copies Limit into
  // the config; 0 switches the byte-rate limit off here.
  UnlimitedClients() { Limit = 0; }
};

TEST_F(UnlimitedClients, OversizedAndMisaddressedMessagesAreRefusedPolitely) {
  TRawClient& ann = RawAnn();
  // The largest group message a client can send does not fit the packet
  // everyone would receive (the sender's id makes it 4 bytes longer).
  const TGroupId general{0x0A, 0, 0, 0, 0x01};
  ann.Send(opGroupMessage, {TPacketParam::GroupId(general),
                            TPacketParam::String(TBytes(32755, 'x')), TPacketParam::Data("\x00")});
  // Each refusal arrives as system text and the connection stays open, which the ping at the end
  // shows.
  EXPECT_EQ(ann.SystemText(), "Your message is too long");
  // Each misaddressed request gets its own system text: a group Ann is not in, an unknown id, a
  // friend request for 101, and a private group without an invitation.
  ann.Send(opGroupMessage, {TPacketParam::GroupId({1, 2, 3, 4, 5}), TPacketParam::String("hi"),
                            TPacketParam::Data("\x00")});
  EXPECT_EQ(ann.SystemText(), "You are not in that group");
  ann.Send(opMessagePrivate,
           {TPacketParam::Integer(555), TPacketParam::String("hi"), TPacketParam::Data("\x00")});
  EXPECT_EQ(ann.SystemText(), "No such character");
  ann.Send(opFriendAdd, {TPacketParam::Integer(101), TPacketParam::Data("\x01")});
  EXPECT_EQ(ann.SystemText(), "No such character");
  ann.Send(opPrivategroupJoin, {TPacketParam::Integer(201)});
  EXPECT_EQ(ann.SystemText(), "You have not been invited to that private group");
  // Still connected: a ping is answered with its own data.
  ann.Send(opPing, {TPacketParam::Data("\x2A")});
  const auto pong = ann.Take(ipPong);
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->Params[0].AsData(), "\x2A");
}

// Any id in a friend, private, group or lookup packet Ann receives must already be known, either
// from an earlier ClientName packet or as one of her own characters.
TEST_F(HostileClients, EveryIdIsAnnouncedBeforeItIsUsed) {
  TRawClient& ann = RawAnn();
  ann.Send(opFriendAdd, {TPacketParam::Integer(201), TPacketParam::Data("\x01")});
  Bob->Group("General", "hello");
  ann.Send(opNameLookup, {TPacketParam::String("cat")});
  ASSERT_TRUE(ann.Take(ipLookupResult));
  // 101 and 102 are Ann's own characters, known from the character list at login.
  std::set<int32_t> named{101, 102};
  for (const auto& p : ann.Packets) {
    int32_t id = -1;
    if (p.Kind == ipClientName) {
      named.insert(p.Params[0].AsInteger());
      continue;
    }
    if (p.Kind == ipFriendAdded || p.Kind == ipMessagePrivate) {
      id = p.Params[0].AsInteger();
    } else if (p.Kind == ipGroupMessage) {
      // In a group message the sender's id is the second parameter, after the group id.
      id = p.Params[1].AsInteger();
    } else if (p.Kind == ipLookupResult) {
      id = p.Params[0].AsInteger();
      EXPECT_EQ(p.Params[1].AsString(), "Cat");
    }
    if (id != -1) {
      EXPECT_TRUE(named.count(id)) << "id " << id << " used before its name";
    }
  }
  // Bob's id 201 must have been named at some point, since Ann added him as a friend and he spoke
  // in General.
  EXPECT_TRUE(named.count(201));
}

} // namespace

namespace {

TEST_F(UnlimitedClients, AClientThatStopsReadingIsDroppedAndOthersCarryOn) {
  TRawClient& ann = RawAnn();
  // Ann stops reading: what the server writes to her piles up.
  QObject::disconnect(&ann.Socket, &QTcpSocket::readyRead, nullptr, nullptr);
  ann.Socket.setReadBufferSize(1);
  ann.Socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);

  auto sender = std::make_unique<TRawClient>(Server->ServerPort());
  ASSERT_TRUE(sender->LogIn("c1", "pw3", Server->ServerKeyHex(), 301));
  const TGroupId general{0x0A, 0, 0, 0, 0x01};
  const TBytes frame =
      TVeyraChatOutgoingPacket(opGroupMessage, {TPacketParam::GroupId(general),
                                                TPacketParam::String(TBytes(30000, 'x')),
                                                TPacketParam::Data("\x00")})
          .BuildFrame();
  int sent = 0;
  // Each poll sends one more 30000-character General message from Cat, until Ann is dropped or
  // 2000 have been sent, waiting at most 60000 ms.
  EXPECT_TRUE(WaitUntil(
      [&] {
        if (sent < 2000) {
          sender->SendRaw(frame);
          ++sent;
        }
        return !Server->IsOnline("Ann");
      },
      60000))
      << sent << " messages sent";
  // Cat, the sender, and Bob stay online: only the client that stopped reading is dropped.
  EXPECT_TRUE(Server->IsOnline("Cat"));
  ExpectBobUnaffected();
}

} // namespace
