// The group tree against the reference chat server: public groups muted through the server by
// the icon and by the menu, private groups joined, muted locally, left and kicked from, and the
// muted channel list across a reconnect.

#include "app/PopupMenusTestFixture.h"
#include "app/RowCounter.h"

namespace tessra::testing {
namespace {

using GroupsTreeTest = TPanelsTest;

// Only the menu path writes these lines; counting them tells the menu mute from the icon mute.
const QString kServerMuted = QStringLiteral("Server muted group \"General\"!");
const QString kServerUnmuted = QStringLiteral("Server unmuted group \"General\"!");

TEST_F(GroupsTreeTest, IconClickMutesAtOnceWithoutALineAndTheMenuMuteWritesOne) {
  LogIn();
  // After LogIn the public groups come from the server, sorted, with the branch already open.
  EXPECT_EQ(Texts(*Groups.PublicNode()),
            (QStringList{QStringLiteral("General"), QStringLiteral("Trade Shopping 1")}));
  EXPECT_TRUE(Groups.PublicNode()->isExpanded());
  QTreeWidgetItem* general = PublicGroup(QStringLiteral("General"));
  ASSERT_NE(general, nullptr);
  ASSERT_EQ(ImageOf(general), TTreeIcons::kListeningIcon);

  // A click on the text is no click on the icon.
  ClickText(GroupsView, *general, Qt::LeftButton);
  EXPECT_EQ(ImageOf(general), TTreeIcons::kListeningIcon);

  // The click on the picture changes the node at once; the server's confirmation is waited for
  // afterwards.
  ClickIcon(*general);
  EXPECT_EQ(ImageOf(general), TTreeIcons::kMutedIcon) << "the picture changes before the answer";
  ASSERT_TRUE(Pump([this] { return GroupMuted("General"); }));
  ClickIcon(*general);
  EXPECT_EQ(ImageOf(general), TTreeIcons::kListeningIcon);
  ASSERT_TRUE(Pump([this] { return !GroupMuted("General"); }));
  // Neither icon click wrote a mute or unmute line.
  EXPECT_EQ(CountLines(kServerMuted), 0);
  EXPECT_EQ(CountLines(kServerUnmuted), 0);

  // MenuChoice is set before the right click, so the entry is picked when the menu opens.
  MenuChoice = Choose(QStringLiteral("Mute General"));
  ClickText(GroupsView, *general, Qt::RightButton);
  EXPECT_EQ(Opened, QStringList{QStringLiteral("PubPopupMenu")});
  // A public group's menu offers only Query and Mute.
  EXPECT_EQ(OpenedEntries,
            (QStringList{QStringLiteral("Query General"), QStringLiteral("Mute General")}));
  ASSERT_TRUE(Pump([this] { return GroupMuted("General"); }));
  EXPECT_EQ(CountLines(kServerMuted), 1);
  EXPECT_EQ(ImageOf(general), TTreeIcons::kMutedIcon);

  // Once the group is muted, the same menu entry reads "Listen to" instead of "Mute".
  MenuChoice = Choose(QStringLiteral("Listen to General"));
  ClickText(GroupsView, *general, Qt::RightButton);
  ASSERT_TRUE(Pump([this] { return !GroupMuted("General"); }));
  EXPECT_EQ(CountLines(kServerUnmuted), 1);

  // A double click makes the group the message target.
  QTest::mouseDClick(GroupsView.viewport(), Qt::LeftButton, {},
                     GroupsView.visualItemRect(general).center());
  EXPECT_EQ(TargetKind, QStringLiteral("Public"));
  EXPECT_EQ(TargetName, QStringLiteral("General"));
}

TEST_F(GroupsTreeTest, AcceptedInvitationAddsAListeningNodeAndADeclinedOneSendsALeave) {
  LogIn();
  TPeer& bob = AddPeer("bob", "Bob");
  // One yes answer is queued for the invitation question that follows.
  Prompt.Answers.push_back(true);
  bob.Chat.PrivateGroupInvite("Alda");
  ASSERT_TRUE(Pump([this] { return Groups.FindPrivateNode(QStringLiteral("Bob")) != nullptr; }));
  EXPECT_EQ(Prompt.Messages, QStringList{QStringLiteral(
                                 "Question: You have been invited to join the private chat group "
                                 "\r\nBob.  Would you like to join?")});
  // The lowercase lookup finds the node named Bob, so private nodes are found whatever the letter
  // case.
  EXPECT_EQ(ImageOf(Groups.FindPrivateNode(QStringLiteral("bob"))), TTreeIcons::kListeningIcon);
  EXPECT_TRUE(Groups.PrivateNode()->isExpanded());
  // The host sees the join as the pair of group name and joiner.
  ASSERT_TRUE(Pump([&bob] {
    return !bob.Joins.empty() && bob.Joins.back() == std::pair<TBytes, TBytes>("Bob", "Alda");
  }));

  TPeer& carl = AddPeer("carl", "Carl");
  // No answer is queued for this second invitation, and the test expects it turned down: a leave
  // goes to the host and no node is made.
  carl.Chat.PrivateGroupInvite("Alda");
  ASSERT_TRUE(Pump([&carl] { return !carl.Leaves.empty(); }));
  EXPECT_EQ(carl.Leaves.back(), (std::pair<TBytes, TBytes>("Carl", "Alda")))
      << "the host hears the invitation turned down";
  EXPECT_EQ(Groups.FindPrivateNode(QStringLiteral("Carl")), nullptr);
  EXPECT_EQ(Texts(*Groups.PrivateNode()), QStringList{QStringLiteral("Bob")});
}

TEST_F(GroupsTreeTest, PrivateGroupMutedByItsIconShowsNoMessagesButTheKick) {
  LogIn();
  TPeer& bob = AddPeer("bob", "Bob");
  Prompt.Answers.push_back(true);
  bob.Chat.PrivateGroupInvite("Alda");
  ASSERT_TRUE(Pump([&bob] { return !bob.Joins.empty(); }));
  bob.Chat.PrivateGroupMessage("Bob", "first words");
  ASSERT_TRUE(Pump([this] { return CountLines(QStringLiteral("first words")) == 1; }));

  QTreeWidgetItem* node = Groups.FindPrivateNode(QStringLiteral("Bob"));
  ASSERT_NE(node, nullptr);
  // The icon click mutes the private group locally, checked right after through
  // IsPrivateGroupMuted.
  ClickIcon(*node);
  EXPECT_EQ(ImageOf(node), TTreeIcons::kMutedIcon);
  EXPECT_TRUE(Groups.IsPrivateGroupMuted(QStringLiteral("Bob")));
  bob.Chat.PrivateGroupMessage("Bob", "second words");
  bob.Chat.PrivateGroupKick("Alda");
  // The kick is sent after the second message, so waiting for the kick line gives that message
  // time to arrive before its absence is checked.
  ASSERT_TRUE(Pump([this] {
    return CountLines(QStringLiteral("You have been kicked from the private group Bob.")) == 1;
  }));
  EXPECT_EQ(CountLines(QStringLiteral("second words")), 0);
  // A kick removes the group's node from the tree.
  EXPECT_EQ(Groups.FindPrivateNode(QStringLiteral("Bob")), nullptr);
}

TEST_F(GroupsTreeTest, LeavingTheOwnPrivateGroupKicksEveryoneAndDropsTheTarget) {
  LogIn();
  TPeer& bob = AddPeer("bob", "Bob");
  Menus.PopupChar = QStringLiteral("Bob");
  // Inviting Bob to the own group makes the group's node straight away, before anyone has joined.
  Actions.InviteAction->trigger();
  QTreeWidgetItem* own = Groups.FindPrivateNode(QStringLiteral("Alda"));
  ASSERT_NE(own, nullptr) << "the own group is shown from the invitation on";
  ASSERT_TRUE(Pump(
      [this] { return CountLines(QStringLiteral("Bob joined the private group Alda.")) == 1; }));

  QTest::mouseDClick(GroupsView.viewport(), Qt::LeftButton, {},
                     GroupsView.visualItemRect(own).center());
  ASSERT_EQ(TargetKind, QStringLiteral("Private"));

  MenuChoice = Choose(QStringLiteral("Leave Alda"));
  ClickText(GroupsView, *own, Qt::RightButton);
  // The own group's menu adds Leave and Kick All Players to Query and Mute.
  EXPECT_EQ(OpenedEntries,
            (QStringList{QStringLiteral("Query Alda"), QStringLiteral("Leave Alda"),
                         QStringLiteral("Kick All Players"), QStringLiteral("Mute Alda")}));
  // Leaving the own group removes its node, drops it as the message target, writes a line and
  // sends every member a kick.
  EXPECT_EQ(Groups.FindPrivateNode(QStringLiteral("Alda")), nullptr);
  EXPECT_EQ(TargetKind, QStringLiteral("None"));
  EXPECT_EQ(CountLines(QStringLiteral("Alda left the private group Alda.")), 1);
  ASSERT_TRUE(Pump([&bob] { return !bob.Kicks.empty(); }));
  EXPECT_EQ(bob.Kicks.back(), TBytes("Alda"));
}

TEST_F(GroupsTreeTest, MutedGroupIsMutedAgainWhenItsNodeIsMadeAfterReconnecting) {
  LogIn();
  // PopupGroup is set as a right click on General would set it, so MuteAction works on that group.
  Menus.PopupGroup = QStringLiteral("General");
  Actions.MuteAction->trigger();
  ASSERT_TRUE(Pump([this] { return GroupMuted("General"); }));
  ASSERT_EQ(ImageOf(PublicGroup(QStringLiteral("General"))), TTreeIcons::kMutedIcon);

  Chat.Disconnect();
  ASSERT_TRUE(Pump([this] { return !LoggedIn; }));
  // Logging out keeps the muted public groups in MutedChannels while the Public branch is emptied.
  EXPECT_EQ(MutedChannels, QStringList{QStringLiteral("General")});
  EXPECT_EQ(Groups.PublicNode()->childCount(), 0);
  EXPECT_TRUE(Groups.PublicExpandPending());
  // Emptying the emptied tree again (as closing the window does) keeps the saved list.
  Groups.ClearGroupNodes();
  EXPECT_EQ(MutedChannels, QStringList{QStringLiteral("General")});
  // Saves stays at one, so the second clear did not save the empty tree over the list.
  EXPECT_EQ(Saves, 1);

  // A server that has forgotten the mute.
  const quint16 port = static_cast<quint16>(Local.Port);
  Server.reset();
  StartServer(port);
  LogIn();
  // The new server knows no mute, so the mute comes back from the saved list when the General node
  // is made again.
  ASSERT_TRUE(Pump([this] { return GroupMuted("General"); }));
  EXPECT_EQ(ImageOf(PublicGroup(QStringLiteral("General"))), TTreeIcons::kMutedIcon);
  // Only the saved groups are muted again.
  EXPECT_FALSE(GroupMuted("Trade Shopping 1"));
}

TEST_F(GroupsTreeTest, ManyGroupsAreFoundWithoutCaseAndTakenInWithoutReSorting) {
  // Each new node goes straight to its sorted place: one row per group, however many there are.
  constexpr int kGroups = 600;
  // Here the counters watch GroupsView, the view that shows the group tree.
  test::TRowCounter publicRows(GroupsView, Groups.PublicNode());
  test::TRowCounter privateRows(GroupsView, Groups.PrivateNode());
  QStringList names;
  for (int k = 0; k < kGroups; ++k) {
    const QString name = QStringLiteral("Topic %1").arg((k * 257) % kGroups);
    names.append(name);
    // GetPublicGroupNode makes the node on the first call and returns it; its text is the name as
    // given.
    ASSERT_EQ(Groups.GetPublicGroupNode(name)->Text(), name);
    Groups.GetPrivateNode(name);
  }
  EXPECT_EQ(publicRows.RowsIn, kGroups);
  EXPECT_EQ(privateRows.RowsIn, kGroups);
  EXPECT_EQ(publicRows.RowsOut + privateRows.RowsOut, 0);
  const QCollator collator = TreeCollator(English());
  std::stable_sort(names.begin(), names.end(), [&collator](const QString& a, const QString& b) {
    return collator.compare(a, b) < 0;
  });
  EXPECT_EQ(Texts(*Groups.PublicNode()), names);
  EXPECT_EQ(Texts(*Groups.PrivateNode()), names);

  // Found again in any letter case, with no new node.
  EXPECT_EQ(Groups.GetPublicGroupNode(QStringLiteral("TOPIC 17"))->Text(),
            QStringLiteral("Topic 17"));
  EXPECT_EQ(Groups.GetPrivateNode(QStringLiteral("topic 17"))->text(0), QStringLiteral("Topic 17"));
  EXPECT_EQ(publicRows.RowsIn + privateRows.RowsIn, 2 * kGroups);

  // The private group's mute, and its removal, reach the node whatever the letter case.
  Groups.MutePrivateGroup(QStringLiteral("TOPIC 40"));
  EXPECT_TRUE(Groups.IsPrivateGroupMuted(QStringLiteral("topic 40")));
  EXPECT_FALSE(Groups.IsPrivateGroupMuted(QStringLiteral("Topic 41")));
  // Removing the node does not clear the mute: IsPrivateGroupMuted still reports true for the
  // removed group.
  Groups.RemovePrivateGroup(QStringLiteral("tOPIC 40"));
  EXPECT_EQ(Groups.FindPrivateNode(QStringLiteral("Topic 40")), nullptr);
  EXPECT_TRUE(Groups.IsPrivateGroupMuted(QStringLiteral("Topic 40")));
  names.removeOne(QStringLiteral("Topic 40"));
  EXPECT_EQ(Texts(*Groups.PrivateNode()), names);

  // A node made again after the tree was emptied is a new one, in its place.
  Groups.ClearGroupNodes();
  EXPECT_EQ(Groups.FindPrivateNode(QStringLiteral("Topic 41")), nullptr);
  Groups.GetPrivateNode(QStringLiteral("Topic 41"));
  EXPECT_EQ(Texts(*Groups.PrivateNode()), QStringList{QStringLiteral("Topic 41")});
}

} // namespace
} // namespace tessra::testing
