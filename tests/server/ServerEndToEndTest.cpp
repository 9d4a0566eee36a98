/*
 * Runs a TChatServer in-process on a loopback port and drives it with real engine clients from the
 * test support header. Each test checks one feature by the event lines those clients record. SetUp
 * builds a fresh server from the shared configuration for every test. The helpers create clients
 * that stay at a fixed address in Clients, log them in by account and character, and log them out
 * by waiting for the engine's Disconnect event. Positive checks wait for an expected line;
 * negative checks first call Barrier, so anything the server would have sent is already handled
 * before Has is asked.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "server/ChatServer.h"
#include "server/ServerConfig.h"
#include "server/ServerTestSupport.h"
#include "transport/Microsocks.h"

using namespace tessra;
using namespace tessra::test;

namespace {

// A server from the shared test configuration on a free loopback port, and
// engines logged in to it.
class ServerEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    // The server and its key come from the shared configuration and the fixed test secret; every
    // client built by NewClient reads that key from ServerKeyHex.
    Server = std::make_unique<TChatServer>(ParseServerConfig(kTestConfig), TestSecret());
    // Port 0 lets the system pick a free port; ServerPort reports the one actually bound, and
    // NewClient passes it to each engine.
    ASSERT_TRUE(Server->Listen(QHostAddress::LocalHost, 0));
  }
  void TearDown() override {
    // The clients are destroyed before the server they are connected to.
    Clients.clear();
    Server.reset();
  }

  TEngineClient& NewClient() {
    // Each client is held by pointer because its engine keeps a pointer to the client's own
    // Dimension and its callbacks capture the client, so the object must not move when the vector
    // grows.
    Clients.push_back(
        std::make_unique<TEngineClient>(Server->ServerPort(), Server->ServerKeyHex()));
    return *Clients.back();
  }
  TEngineClient& LoggedIn(const TBytes& user, const TBytes& password, const TBytes& character) {
    TEngineClient& c = NewClient();
    // EXPECT rather than ASSERT, since gtest's fatal assertions only compile in functions
    // returning void; a failed login still returns the client and fails the test here.
    EXPECT_TRUE(c.LogIn(user, password, character)) << character;
    return c;
  }
  // Fixed logins from the shared configuration: account a1 holds Ann and Abe, b1 holds Bob, c1
  // holds Cat.
  TEngineClient& Ann() { return LoggedIn("a1", "pw1", "Ann"); }
  TEngineClient& Bob() { return LoggedIn("b1", "pw2", "Bob"); }
  TEngineClient& Cat() { return LoggedIn("c1", "pw3", "Cat"); }

  void LogOut(TEngineClient& c) {
    c.Chat->Disconnect();
    // A failing ASSERT here only returns from this helper; the calling test goes on.
    ASSERT_TRUE(c.WaitFor("Disconnect"));
  }

  std::unique_ptr<TChatServer> Server;
  std::vector<std::unique_ptr<TEngineClient>> Clients;
};

TEST_F(ServerEndToEnd, LoginSendsGroupsAndTheCharacterListOfTheAccount) {
  TEngineClient& ann = Ann();
  // Both characters of a1 come back in configuration order, and both groups are listed because Ann
  // is in the "*" group General and is named in Team.
  ASSERT_EQ(ann.Chat->CharList().Count(), 2);
  EXPECT_EQ(ann.Chat->CharList().GetChar(0).Name, "Ann");
  EXPECT_EQ(ann.Chat->CharList().GetChar(1).Name, "Abe");
  ASSERT_EQ(ann.Chat->GroupList().Count(), 2);
  EXPECT_EQ(ann.Chat->GroupList().GetGroup(0).Name, "General");
  EXPECT_EQ(ann.Chat->GroupList().GetGroup(1).Name, "Team");
  EXPECT_EQ(Server->SessionCount(), 1);
  // The lower-case name still matches Ann, so the online check ignores case.
  EXPECT_TRUE(Server->IsOnline("ann"));
}

TEST_F(ServerEndToEnd, TellsGoBothWaysWithATextBlob) {
  TEngineClient& ann = Ann();
  TEngineClient& bob = Bob();
  const TTextBlob blob("attached <b>text</b>", 7);
  // BlobText renders the text blob in square brackets after the message.
  ann.Tell("Bob", "hi Bob", &blob);
  ASSERT_TRUE(bob.WaitFor("Private Ann: hi Bob [attached <b>text</b>]"));
  // "ann" in lower case still reaches Ann.
  bob.Tell("ann", "hi Ann");
  EXPECT_TRUE(ann.WaitFor("Private Bob: hi Ann"));
}

TEST_F(ServerEndToEnd, GroupMessagesReachEveryMemberAndNobodyElse) {
  TEngineClient& ann = Ann();
  TEngineClient& bob = Bob();
  TEngineClient& cat = Cat();
  ann.Group("General", "hello all");
  // General lists "*" as its members, so Cat gets the message too, and the sender receives her own
  // copy.
  for (TEngineClient* c : {&ann, &bob, &cat}) {
    EXPECT_TRUE(c->WaitFor("Group General Ann: hello all"));
  }
  bob.Group("Team", "team only");
  EXPECT_TRUE(ann.WaitFor("Group Team Bob: team only"));
  EXPECT_TRUE(bob.WaitFor("Group Team Bob: team only"));
  // Cat has no Team group, so such a message could only be printed with "?" as its group; the
  // barrier makes sure nothing of the kind is still in flight.
  cat.Barrier();
  EXPECT_FALSE(cat.Has("Group ? Bob: team only"));
  EXPECT_EQ(cat.GroupIndex("Team"), -1);
}

TEST_F(ServerEndToEnd, MuteAndUnmuteGoThroughTheFlags) {
  TEngineClient& ann = Ann();
  TEngineClient& bob = Bob();
  const int general = ann.GroupIndex("General");
  ASSERT_GE(general, 0);

  // Clearing the log makes the next WaitFor match only the GroupListChange caused by this call.
  ann.Events.clear();
  ann.Chat->IgnoreGroup(general);
  ASSERT_TRUE(ann.WaitFor("GroupListChange"));
  EXPECT_TRUE(ann.Chat->GroupList().GetGroup(general).Muted);
  // The test pins the exact flag word the server sends for the muted group.
  EXPECT_EQ(ann.Chat->GroupList().GetGroup(general).Flags, 0x01010000u);

  // A muted group is not delivered, except for the muted member's own words.
  bob.Group("General", "while muted");
  ASSERT_TRUE(bob.WaitFor("Group General Bob: while muted"));
  ann.Group("General", "my own");
  // The check relies on order: Ann's own message, sent after Bob's, has arrived, so Bob's would
  // already be in her log had it been delivered.
  ASSERT_TRUE(ann.WaitFor("Group General Ann: my own"));
  EXPECT_FALSE(ann.Has("Group General Bob: while muted"));

  ann.Events.clear();
  ann.Chat->UnignoreGroup(general);
  ASSERT_TRUE(ann.WaitFor("GroupListChange"));
  EXPECT_FALSE(ann.Chat->GroupList().GetGroup(general).Muted);
  bob.Group("General", "after");
  EXPECT_TRUE(ann.WaitFor("Group General Bob: after"));
}

TEST_F(ServerEndToEnd, MutedFlagsLastUntilTheNextLogin) {
  TEngineClient& ann = Ann();
  // The mute is stored for the account, so a fresh engine logging in as Ann sees Team muted and
  // General not.
  ann.Chat->IgnoreGroup(ann.GroupIndex("Team"));
  ASSERT_TRUE(ann.WaitFor("GroupListChange"));
  LogOut(ann);
  TEngineClient& again = Ann();
  EXPECT_TRUE(again.Chat->GroupList().GetGroup(again.GroupIndex("Team")).Muted);
  EXPECT_FALSE(again.Chat->GroupList().GetGroup(again.GroupIndex("General")).Muted);
}

TEST_F(ServerEndToEnd, PrivateGroupRound) {
  TEngineClient& ann = Ann();
  TEngineClient& bob = Bob();
  TEngineClient& cat = Cat();

  // The private group carries its host's name; after the join, both host and guest see Bob join
  // Ann's group.
  ann.Chat->PrivateGroupInvite("Bob");
  ASSERT_TRUE(bob.WaitFor("Invite Ann"));
  bob.Chat->PrivateGroupJoin("Ann");
  EXPECT_TRUE(ann.WaitFor("Join Ann Bob"));
  EXPECT_TRUE(bob.WaitFor("Join Ann Bob"));

  bob.PrivateGroup("Ann", "hello group");
  EXPECT_TRUE(ann.WaitFor("PGroup Ann Bob: hello group"));
  EXPECT_TRUE(bob.WaitFor("PGroup Ann Bob: hello group"));

  // An invitation turned down is a "Privategroup Part" from the invitee.
  ann.Chat->PrivateGroupInvite("Cat");
  ASSERT_TRUE(cat.WaitFor("Invite Ann"));
  // Leaving without having joined tells only the host.
  cat.Chat->PrivateGroupLeave("Ann");
  EXPECT_TRUE(ann.WaitFor("Leave Ann Cat"));
  // Someone outside the group cannot talk in it.
  cat.PrivateGroup("Ann", "let me in");
  // The server answers the outsider with a system message instead of relaying the text.
  EXPECT_TRUE(cat.WaitFor("System You are not in that private group"));

  bob.Chat->PrivateGroupLeave("Ann");
  EXPECT_TRUE(ann.WaitFor("Leave Ann Bob"));
  EXPECT_TRUE(bob.WaitFor("Leave Ann Bob"));

  // Logs are cleared so the second round's Invite and Join lines cannot be matched from the first
  // round.
  ann.Events.clear();
  bob.Events.clear();
  ann.Chat->PrivateGroupInvite("Bob");
  ASSERT_TRUE(bob.WaitFor("Invite Ann"));
  bob.Chat->PrivateGroupJoin("Ann");
  ASSERT_TRUE(ann.WaitFor("Join Ann Bob"));
  // KickAll sends each guest "Kick Ann", and the host sees each one leave.
  ann.Chat->PrivateGroupKickAll();
  EXPECT_TRUE(bob.WaitFor("Kick Ann"));
  EXPECT_TRUE(ann.WaitFor("Leave Ann Bob"));
  // The host is still in her own group, as the echo of her own message shows, while Bob after his
  // barrier has received nothing.
  ann.PrivateGroup("Ann", "alone now");
  ASSERT_TRUE(ann.WaitFor("PGroup Ann Ann: alone now"));
  bob.Barrier();
  EXPECT_FALSE(bob.Has("PGroup Ann Ann: alone now"));
}

TEST_F(ServerEndToEnd, KickAndLogoutEndMembership) {
  TEngineClient& ann = Ann();
  TEngineClient& bob = Bob();
  TEngineClient& cat = Cat();
  // Bob, then Cat, is invited and joins, one at a time, with the same steps.
  for (TEngineClient* c : {&bob, &cat}) {
    ann.Chat->PrivateGroupInvite(c == &bob ? "Bob" : "Cat");
    ASSERT_TRUE(c->WaitFor("Invite Ann"));
    c->Chat->PrivateGroupJoin("Ann");
  }
  // The later joiner hears of who was there before.
  ASSERT_TRUE(cat.WaitFor("Join Ann Bob"));
  ASSERT_TRUE(cat.WaitFor("Join Ann Cat"));
  // Kicking one guest sends "Kick Ann" only to her; the others see her leave.
  ann.Chat->PrivateGroupKick("Cat");
  EXPECT_TRUE(cat.WaitFor("Kick Ann"));
  EXPECT_TRUE(bob.WaitFor("Leave Ann Cat"));
  // The host's logout ends the group for everyone in it.
  LogOut(ann);
  // After the host logs out, the remaining guest receives a kick for the group.
  EXPECT_TRUE(bob.WaitFor("Kick Ann"));
}

TEST_F(ServerEndToEnd, BuddyStatusFollowsLogoutAndLogin) {
  TEngineClient& ann = Ann();
  // Bob is held outside Clients so this unique_ptr can be replaced by a new engine for the second
  // login.
  auto bob = std::make_unique<TEngineClient>(Server->ServerPort(), Server->ServerKeyHex());
  ASSERT_TRUE(bob->LogIn("b1", "pw2", "Bob"));

  // Adding Bob while he is online yields an online, accepted entry.
  ann.Chat->AddFRiend("Bob", true);
  ASSERT_TRUE(ann.WaitFor("FriendAdd Bob on acc"));
  LogOut(*bob);
  EXPECT_TRUE(ann.WaitFor("FriendStatus Bob off"));
  // The assignment destroys the logged-out engine before the new one connects.
  bob = std::make_unique<TEngineClient>(Server->ServerPort(), Server->ServerKeyHex());
  ASSERT_TRUE(bob->LogIn("b1", "pw2", "Bob"));
  EXPECT_TRUE(ann.WaitFor("FriendStatus Bob on"));

  // The list comes back with the next login, then the buddy can go.
  LogOut(ann);
  TEngineClient& again = Ann();
  // The buddy list is stored for the account and sent again at login.
  EXPECT_TRUE(again.WaitFor("FriendAdd Bob on acc"));
  again.Chat->RemoveFriend("Bob");
  EXPECT_TRUE(again.WaitFor("FriendRemove Bob"));
  LogOut(*bob);
  // After the removal, Bob's logout must produce no status line; the barrier ensures such a line
  // would already be recorded.
  again.Barrier();
  EXPECT_FALSE(again.Has("FriendStatus Bob off"));
}

TEST_F(ServerEndToEnd, LookupsAnswerTheIdOrMinusOne) {
  TEngineClient& ann = Ann();
  // Unknown names give -1; a known name that never logs in still has its configured id, and the
  // look-up ignores case ("ghost" finds Ghost, 901).
  EXPECT_EQ(ann.Chat->NameList().GetID("Nobody"), -1);
  EXPECT_EQ(ann.Chat->NameList().GetID("ghost"), 901);
  EXPECT_EQ(ann.Chat->NameList().GetID("Cat"), 301);
  // Nothing goes out for a name that does not exist.
  ann.Tell("Nobody", "hello?");
  // A system reply, had one been sent, is in the log once the barrier returns.
  ann.Barrier();
  EXPECT_FALSE(ann.Has("System No such character"));
}

TEST_F(ServerEndToEnd, OfflineTellIsDeliveredAtTheNextLogin) {
  TEngineClient& ann = Ann();
  const TTextBlob blob("kept", 3);
  ann.Tell("Bob", "see you later", &blob);
  // Bob is offline, so the sender gets an offline notice instead of a delivery; TEngineClient
  // prints it with empty who and text, followed by the blob's single string "Bob".
  ASSERT_TRUE(ann.WaitFor("Offline [] Bob"));

  TEngineClient& bob = Bob();
  ASSERT_TRUE(bob.WaitFor("Private Ann: see you later [kept]"));
  // Finds the first event starting with "Offline [] Ann 2": the notice's strings begin with the
  // sender's name, and the next one, which the assert message calls the date, must start with "2".
  const int notice = [&] {
    for (size_t i = 0; i < bob.Events.size(); ++i) {
      if (bob.Events[i].rfind("Offline [] Ann 2", 0) == 0) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }();
  ASSERT_GE(notice, 0) << "the notice names the sender and the date";
  // The notice must come before the delivered tell in Bob's log.
  EXPECT_LT(notice, bob.IndexOf("Private Ann: see you later [kept]"));

  // Delivered once only.
  LogOut(bob);
  TEngineClient& again = Bob();
  // The barrier lets a second delivery, if the server sent one, arrive before the check.
  again.Barrier();
  EXPECT_FALSE(again.Has("Private Ann: see you later [kept]"));
}

TEST_F(ServerEndToEnd, RefusedLoginsGiveLoginErrorAndADisconnect) {
  struct TCase {
    TBytes User, Password;
    std::string Key, Error;
  };
  // Each case connects and is refused before the character list, recording the server's reason and
  // then the disconnect.
  const std::vector<TCase> cases = {
      {"a1", "wrong", Server->ServerKeyHex(), "Invalid user name or password"},
      {"nobody", "pw1", Server->ServerKeyHex(), "Invalid user name or password"},
      // A key made for another server cannot be read by this one.
      {"a1", "pw1", kVeyraServerValueHex, "Malformed login key"},
  };
  for (const auto& c : cases) {
    TEngineClient client(Server->ServerPort(), c.Key);
    EXPECT_FALSE(client.Connect(c.User, c.Password));
    EXPECT_TRUE(client.WaitFor("Disconnect")) << c.User;
    EXPECT_TRUE(client.Has("LoginError " + c.Error)) << c.User << "/" << c.Password;
  }
  // The server closes refused connections from its side too, so its connection count drops to
  // zero.
  EXPECT_TRUE(WaitUntil([&] { return Server->ConnectionCount() == 0; }));
}

TEST_F(ServerEndToEnd, ACharacterAlreadyOnlineIsRefused) {
  Ann();
  TEngineClient& second = NewClient();
  // Ann is already online from the first login, so the same character is refused with its reason.
  EXPECT_FALSE(second.LogIn("a1", "pw1", "Ann"));
  EXPECT_TRUE(second.Has("LoginError That character is already logged in"));
  EXPECT_TRUE(second.WaitFor("Disconnect"));
  // The account's other character may come in.
  TEngineClient& abe = NewClient();
  EXPECT_TRUE(abe.LogIn("a1", "pw1", "Abe"));
}

TEST_F(ServerEndToEnd, AStoppedServerDisconnectsItsClients) {
  TEngineClient& ann = Ann();
  TEngineClient& bob = Bob();
  // Still choosing a character: the engine accepts no packet at all then.
  TEngineClient& choosing = NewClient();
  // Connect succeeding means the character list arrived but no character has been chosen yet.
  ASSERT_TRUE(choosing.Connect("c1", "pw3"));
  Server->Close();
  EXPECT_TRUE(ann.WaitFor("Disconnect"));
  // Online sessions get a system message before they are disconnected.
  EXPECT_TRUE(ann.Has("System The server is shutting down"));
  EXPECT_TRUE(choosing.WaitFor("Disconnect"));
  // The choosing engine logs nothing between Connect and Disconnect, not even the shutdown
  // message.
  EXPECT_EQ(choosing.Events, (std::vector<std::string>{"Connect", "Disconnect"}));
  Server.reset();
  // Bob is checked only after the server object is destroyed; its disconnect must still arrive.
  EXPECT_TRUE(bob.WaitFor("Disconnect"));
}

TEST_F(ServerEndToEnd, AFullServerRefusesTheLoginWithItsReason) {
  TServerConfig config = ParseServerConfig(kTestConfig);
  config.MaxClients = 1;
  // Replacing the fixture's server destroys the one SetUp made; clients created from here on use
  // the new port.
  Server = std::make_unique<TChatServer>(std::move(config), TestSecret());
  ASSERT_TRUE(Server->Listen(QHostAddress::LocalHost, 0));
  TEngineClient& bob = Bob();

  TEngineClient& late = NewClient();
  // With Bob holding the only place, the login is refused before any character list, so no Connect
  // event is recorded.
  EXPECT_FALSE(late.Connect("a1", "pw1"));
  ASSERT_TRUE(late.WaitFor("Disconnect"));
  EXPECT_EQ(late.Events, (std::vector<std::string>{"LoginError The server is full; try again later",
                                                   "Disconnect"}));

  // A refused client holds no place: once Bob leaves, the next one comes in.
  LogOut(bob);
  // The place is free only once the server has dropped Bob's session, so the test waits for
  // SessionCount to reach zero before the next login.
  ASSERT_TRUE(WaitUntil([&] { return Server->SessionCount() == 0; }));
  TEngineClient& next = NewClient();
  EXPECT_TRUE(next.LogIn("a1", "pw1", "Ann"));
}

TEST_F(ServerEndToEnd, ANameTooLongToEchoEndsTheSessionWithTheReason) {
  TEngineClient& ann = Ann();
  // The engine waits for an answer carrying the name it asked for; a name this long leaves no
  // room for the id beside it. Without an answer or a close the look-up would wait for good, so
  // a watchdog ends the connection after a while.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] { ann.Chat->Disconnect(); });
  // 8000 ms leaves the server time to answer and close, so a watchdog still active after GetID
  // returns shows the server, not the timer, ended the wait.
  watchdog.start(8000);
  EXPECT_EQ(ann.Chat->NameList().GetID(TBytes(32765, 'n')), -1);
  EXPECT_TRUE(watchdog.isActive()) << "the look-up was never answered";
  ASSERT_TRUE(ann.WaitFor("Disconnect"));
  EXPECT_TRUE(ann.Has("System Name too long to look up; disconnected"));
  // No engine exception, matched by prefix, may be recorded while the refusal is handled.
  EXPECT_FALSE(ann.Has("Exception", true));
  // The longest name that fits the answer is still answered.
  TEngineClient& bob = Bob();
  // A name four bytes shorter gets an ordinary not-found answer, and Bob stays online.
  EXPECT_EQ(bob.Chat->NameList().GetID(TBytes(32761, 'n')), -1);
  EXPECT_TRUE(Server->IsOnline("Bob"));
}

TEST_F(ServerEndToEnd, LoginAndTellsThroughMicrosocksWithAuthentication) {
  // The test is skipped, not failed, where the proxy program is absent.
  if (!TMicrosocks::Installed()) {
    GTEST_SKIP() << "microsocks is not installed";
  }
  TMicrosocks proxy;
  ASSERT_TRUE(proxy.Start(QStringLiteral("proxyuser"), QStringLiteral("proxypass")));
  TEngineClient& ann = NewClient();
  // Ann connects through the local proxy with the right credentials while Bob connects directly;
  // the tells cross between the two paths.
  ann.Chat->SetProxy(true, true, QStringLiteral("127.0.0.1"), proxy.PortText(),
                     QStringLiteral("proxyuser"), QStringLiteral("proxypass"));
  ASSERT_TRUE(ann.LogIn("a1", "pw1", "Ann"));
  TEngineClient& bob = Bob();
  ann.Tell("Bob", "via the proxy");
  EXPECT_TRUE(bob.WaitFor("Private Ann: via the proxy"));
  bob.Tell("Ann", "and back");
  EXPECT_TRUE(ann.WaitFor("Private Bob: and back"));

  // Wrong proxy credentials never reach the server.
  TEngineClient& refused = NewClient();
  refused.Chat->SetProxy(true, true, QStringLiteral("127.0.0.1"), proxy.PortText(),
                         QStringLiteral("proxyuser"), QStringLiteral("nope"));
  // With the wrong proxy password the login fails, and Cat never shows as online on the server.
  EXPECT_FALSE(refused.LogIn("c1", "pw3", "Cat"));
  EXPECT_TRUE(refused.WaitFor("Disconnect"));
  EXPECT_FALSE(Server->IsOnline("Cat"));
}

} // namespace
