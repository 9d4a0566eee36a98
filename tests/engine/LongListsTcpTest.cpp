// A server that announces tens of thousands of names, buddies and groups over a real socket:
// each packet is handled at a cost that does not grow with the lists, so a message sent after
// them all arrives, and every list still answers its look-ups by its own rules.

#include <gtest/gtest.h>

#include <QString>

#include "common/TickSource.h"
#include "engine/ScriptedServer.h"
#include "engine/VeyraChat.h"

using namespace tessra;

namespace {

// So many entries that lists walked on every packet (over a billion steps in all) do not get
// through them before the wait below gives up, while the indexed lists take a few seconds.
constexpr int kEntries = 40000;

TBytes Name(int i) {
  return QStringLiteral("Player%1").arg(i, 5, 10, QLatin1Char('0')).toStdString();
}

TGroupId Group(int i) {
  return {0x0C, 0, static_cast<uint8_t>(i >> 16), static_cast<uint8_t>(i >> 8),
          static_cast<uint8_t>(i)};
}

TEST(LongListsTcpTest, TensOfThousandsOfEntriesThenATellAndAGroupMessage) {
  test::TScriptedServer server;
  TManualTickSource ticks;
  TVeyraChat chat(nullptr, &ticks);
  TDimensionInfo dimension;
  dimension.Host = QStringLiteral("127.0.0.1");
  dimension.Port = server.Port();
  chat.Dimension = &dimension;
  chat.UserName = "demo1";
  chat.Password = "secret";
  std::vector<std::string> tells;
  std::vector<std::string> groupLines;
  int groupChanges = 0;
  chat.OnConnect = [](TVeyraChat& c) { c.Login2("Ann"); };
  chat.OnPrivateMessage = [&](TVeyraChat&, const TBytes& name, const TBytes& text, const TBlob*) {
    tells.push_back(name + ": " + text);
  };
  chat.OnGroupMessage = [&](TVeyraChat& c, int group, const TBytes& name, const TBytes& text,
                            const TBlob*) {
    groupLines.push_back("[" + c.GroupList().GetGroup(group).Name + "] " + name + ": " + text);
  };
  chat.OnGroupListChange = [&](TVeyraChat&) { ++groupChanges; };

  chat.Connect();
  ASSERT_TRUE(server.PlayLogin());
  ASSERT_TRUE(test::WaitUntil([&] { return chat.State() == TChatState::csLoggedIn; }));

  // Every name, then every one of them as a buddy (every other one online), then a group each.
  TBytes all;
  for (int i = 0; i < kEntries; ++i) {
    all += BuildIncomingFrame(ipClientName,
                              {TPacketParam::Integer(1000 + i), TPacketParam::String(Name(i))});
  }
  for (int i = 0; i < kEntries; ++i) {
    all += BuildIncomingFrame(ipFriendAdded,
                              {TPacketParam::Integer(1000 + i), TPacketParam::Integer(i % 2),
                               TPacketParam::Data(TBytes(1, '\x01'))});
  }
  for (int i = 0; i < kEntries; ++i) {
    all += BuildIncomingFrame(
        ipGroupJoin, {TPacketParam::GroupId(Group(i)), TPacketParam::String("Channel " + Name(i)),
                      TPacketParam::Integer(i % 3 == 0 ? 0x01010000 : 0), TPacketParam()});
  }
  const int last = kEntries - 1;
  all += BuildIncomingFrame(ipGroupMessage,
                            {TPacketParam::GroupId(Group(last)), TPacketParam::Integer(1000 + last),
                             TPacketParam::String("last one in"), TPacketParam::Data({})});
  all += BuildIncomingFrame(ipMessagePrivate, {TPacketParam::Integer(1000 + last),
                                               TPacketParam::String("still there?"),
                                               TPacketParam::Data(TBytes(1, '\0'))});
  server.SendRaw(all);
  ASSERT_TRUE(test::WaitUntil([&] { return !tells.empty(); }, 120000))
      << chat.NameList().Count() << " names, " << chat.FriendList().Count() << " buddies, "
      << chat.GroupList().Count() << " groups";

  EXPECT_EQ(tells, std::vector<std::string>{Name(last) + ": still there?"});
  EXPECT_EQ(groupLines, std::vector<std::string>{"[Channel " + Name(last) + "] " + Name(last) +
                                                 ": last one in"});
  EXPECT_EQ(groupChanges, kEntries);

  // The look-ups keep their rules: names and buddies without case, groups by id and by exact name.
  ASSERT_EQ(chat.NameList().Count(), kEntries + 1); // and Ann from the character list
  EXPECT_EQ(chat.NameList().IndexOf("PLAYER12345"), 12346);
  EXPECT_EQ(chat.NameList().GetName(1000 + 777), Name(777));
  ASSERT_EQ(chat.FriendList().Count(), kEntries);
  const int buddy = chat.FriendList().IndexOf("player30001");
  ASSERT_EQ(buddy, 30001);
  EXPECT_TRUE(chat.FriendList().GetFriend(buddy).Online);
  EXPECT_TRUE(chat.FriendList().GetFriend(buddy).Accepted);
  ASSERT_EQ(chat.GroupList().Count(), kEntries);
  EXPECT_EQ(chat.GroupList().GetIndex(Group(31337)), 31337);
  EXPECT_EQ(chat.GroupList().IndexOf("Channel " + Name(30000)), 30000);
  EXPECT_EQ(chat.GroupList().IndexOf("channel " + Name(30000)), -1);
  EXPECT_TRUE(chat.GroupList().GetGroup(30000).Muted);
  EXPECT_EQ(chat.GroupList().GetGID(last - 1), Group(last - 1));
}

} // namespace
