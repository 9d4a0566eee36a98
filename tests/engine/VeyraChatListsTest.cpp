#include <gtest/gtest.h>

#include "common/ChatException.h"
#include "engine/VeyraChat.h"

using namespace tessra;

TEST(DimensionList, StartsWithTheBuiltInDimensions) {
  TDimensionList list;
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Get(0)->Name, QStringLiteral("Merovan"));
  EXPECT_EQ(list.Get(3)->Port, 7109);
  EXPECT_EQ(list.Get(3)->Host, QStringLiteral("chat-test.veyra.example"));
  EXPECT_EQ(list.Get(1)->Host, list.Get(0)->Host);
  EXPECT_EQ(list.IndexOfName(QStringLiteral("merovan")), 0);
  EXPECT_EQ(list.IndexOfName(QStringLiteral("Nowhere")), -1);
  TDimensionInfo* added =
      list.AddNew(QStringLiteral("Local"), QString(), 7105, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(list.IndexOf(added), 4);
  list.Remove(added);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_THROW(list.Get(4), TChatException);
}

TEST(EngineLists, LookUpsAndTheirCaseRules) {
  TVeyraChat chat;
  std::vector<std::string> events;
  chat.OnFriendAdd = [&](TVeyraChat&, const TFriendInfo& f) { events.push_back("add " + f.Name); };
  chat.OnFriendStatusChange = [&](TVeyraChat&, const TFriendInfo& f) {
    events.push_back("status " + f.Name);
  };
  chat.OnFriendRemove = [&](TVeyraChat&, const TFriendInfo& f) {
    events.push_back("remove " + f.Name);
  };
  int groupChanges = 0;
  chat.OnGroupListChange = [&](TVeyraChat&) { ++groupChanges; };

  // Names: duplicates kept, the first one found, case ignored.
  chat.NameList().Add("Tyrin", 7);
  chat.NameList().Add("TYRIN", 8);
  EXPECT_EQ(chat.NameList().IndexOf("tyrin"), 0);
  EXPECT_EQ(chat.NameList().GetName(8), "TYRIN");
  EXPECT_EQ(chat.NameList().GetName(99), "");

  // Friends: one entry per name; a second add is a status change and keeps
  // the first spelling; removing an absent name raises nothing.
  chat.FriendList().Add("Tyrin", true, true);
  chat.FriendList().Add("tyrin", false, true);
  chat.FriendList().Remove("Nobody");
  chat.FriendList().Remove("TYRIN");
  EXPECT_EQ(events, (std::vector<std::string>{"add Tyrin", "status tyrin", "remove tyrin"}));
  EXPECT_EQ(chat.FriendList().Count(), 0);

  // Groups: keyed by id; the name look-up is exact.
  const TGroupId id = {0x0A, 0, 0, 0, 0xFF};
  chat.GroupList().Add(id, "General", 0x00010000);
  EXPECT_FALSE(chat.GroupList().GetGroup(0).Muted);
  chat.GroupList().Add(id, "General", 0x01010000);
  EXPECT_TRUE(chat.GroupList().GetGroup(0).Muted);
  EXPECT_EQ(chat.GroupList().Count(), 1);
  EXPECT_EQ(groupChanges, 2);
  EXPECT_EQ(chat.GroupList().IndexOf("General"), 0);
  EXPECT_EQ(chat.GroupList().IndexOf("general"), -1);
  EXPECT_EQ(chat.GroupList().GetGID(0), id);
  EXPECT_EQ(TGroupList::GIDToStr(id), "0A000000FF");
  EXPECT_THROW(chat.GroupList().GetGID(-1), TChatException);

  // Clean-up empties the lists without events.
  chat.CleanUp();
  EXPECT_EQ(chat.NameList().Count(), 0);
  EXPECT_EQ(chat.GroupList().Count(), 0);
  EXPECT_EQ(groupChanges, 2);
}

TEST(EngineLists, IndexesFollowRenamesAndRemovals) {
  TVeyraChat chat;
  TNameList& names = chat.NameList();
  names.Add("Tyrin", 7);
  names.Add("Vex", 8);
  names.Add("Nobody", -1);
  names.Add("NOBODY", -1); // the same unknown name: no second entry
  names.Add("Ghost", -1);
  names.Add("Tyrus", 7); // id 7 renamed: the old name is gone
  EXPECT_EQ(names.Count(), 4);
  EXPECT_EQ(names.IndexOf("tyrin"), -1);
  EXPECT_EQ(names.IndexOf("TYRUS"), 0);
  EXPECT_EQ(names.GetName(7), "Tyrus");
  EXPECT_EQ(names.GetName(-1), "NOBODY");
  EXPECT_EQ(names.IndexOf("ghost"), 3);
  names.Add("Vex", 9); // a second id under a known name: the first one still wins
  EXPECT_EQ(names.IndexOf("vex"), 1);
  names.Add("Other", 8); // until the first one is renamed away
  EXPECT_EQ(names.IndexOf("vex"), 4);
  names.Clear();
  EXPECT_EQ(names.IndexOf("vex"), -1);
  EXPECT_EQ(names.GetName(9), "");

  // Buddies after a removal in the middle keep their indexes in step.
  TFriendList& buddies = chat.FriendList();
  for (const char* name : {"Ann", "Bob", "Cid", "Dee"}) {
    buddies.Add(name, false, true);
  }
  buddies.Remove("bob");
  buddies.Add("Bob", true, true);
  EXPECT_EQ(buddies.IndexOf("ann"), 0);
  EXPECT_EQ(buddies.IndexOf("CID"), 1);
  EXPECT_EQ(buddies.IndexOf("Dee"), 2);
  EXPECT_EQ(buddies.IndexOf("bob"), 3);
  EXPECT_TRUE(buddies.GetFriend(3).Online);
  buddies.Clear();
  EXPECT_EQ(buddies.IndexOf("ann"), -1);

  // A group renamed by a later join is found by its new name only; a second group of the same
  // name is found once the first is renamed. Changes are handed out once, in list order.
  TGroupList& groups = chat.GroupList();
  groups.Add({0, 0, 0, 0, 1}, "Trade", 0);
  groups.Add({0, 0, 0, 0, 2}, "Trade", 0);
  groups.Add({0, 0, 0, 0, 3}, "OOC", 0);
  EXPECT_EQ(groups.TakeChanges(), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(groups.TakeChanges().empty());
  groups.Add({0, 0, 0, 0, 2}, "Market", kGroupMuteFlags);
  groups.Add({0, 0, 0, 0, 1}, "Auction", 0);
  groups.Add({0, 0, 0, 0, 2}, "Market", 0);
  EXPECT_EQ(groups.TakeChanges(), (std::vector<int>{0, 1}));
  EXPECT_EQ(groups.IndexOf("Trade"), -1);
  EXPECT_EQ(groups.IndexOf("Market"), 1);
  EXPECT_EQ(groups.IndexOf("Auction"), 0);
  EXPECT_EQ(groups.GetIndex({0, 0, 0, 0, 3}), 2);
  EXPECT_EQ(groups.GetIndex({0, 0, 0, 0, 4}), -1);
  groups.Add({0, 0, 0, 0, 4}, "OOC", 0);
  EXPECT_EQ(groups.IndexOf("OOC"), 2);
  groups.Add({0, 0, 0, 0, 3}, "Help", 0);
  EXPECT_EQ(groups.IndexOf("OOC"), 3);
  groups.Clear();
  EXPECT_TRUE(groups.TakeChanges().empty());
  EXPECT_EQ(groups.GetIndex({0, 0, 0, 0, 3}), -1);
}
