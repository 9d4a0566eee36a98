// The buddy tree against the reference chat server: branches, sorting, pictures, expansion and
// the mouse on the tree.

#include "app/PopupMenusTestFixture.h"
#include "app/RowCounter.h"

namespace tessra::testing {
namespace {

using FriendsTreeTest = TPanelsTest;

TEST_F(FriendsTreeTest, BuddiesMoveBetweenBranchesAndStaySortedByTheLocale) {
  // Before LogIn the tree already holds its four fixed top-level branches, so the branches exist
  // before any server data arrives.
  EXPECT_EQ(Friends.Tree().topLevelItemCount(), 4);
  LogIn();
  // The locale's order, not the code points' (which would put "edda" after "Zed").
  const QStringList all{QStringLiteral("Bob"), QStringLiteral("Carl"), QStringLiteral("edda"),
                        QStringLiteral("Zed")};
  // Every buddy starts under Offline, so this list is the whole friend list in sorted order, and
  // each of its children carries the offline picture.
  EXPECT_EQ(Texts(*Friends.OfflineNode()), all);
  EXPECT_EQ(ImageOf(Friends.OfflineNode()->child(0)), TTreeIcons::kOfflineIcon);
  EXPECT_FALSE(Friends.OfflineNode()->isExpanded()) << "Offline Friends never opens by itself";
  // The Online branch keeps an expansion waiting for its first child; the checks after the first
  // buddy comes online show that expansion happen and the flag clear.
  EXPECT_TRUE(Friends.OnlineExpandPending());

  AddPeer("bob", "Bob");
  // AddPeer logs a second client in under that name, and the test waits until the tree has moved
  // the buddy under Online.
  ASSERT_TRUE(Pump([this] { return Friends.OnlineNode()->childCount() == 1; }));
  EXPECT_EQ(Texts(*Friends.OnlineNode()), QStringList{QStringLiteral("Bob")});
  EXPECT_EQ(ImageOf(Friends.OnlineNode()->child(0)), TTreeIcons::kOnlineIcon);
  EXPECT_TRUE(Friends.OnlineNode()->isExpanded()) << "Online Friends opens at its first child";
  EXPECT_FALSE(Friends.OnlineExpandPending());
  // A buddy sits in one branch at a time: coming online removes the node from Offline instead of
  // copying it.
  EXPECT_EQ(Texts(*Friends.OfflineNode()),
            (QStringList{QStringLiteral("Carl"), QStringLiteral("edda"), QStringLiteral("Zed")}));

  AddPeer("carl", "Carl");
  ASSERT_TRUE(Pump([this] { return Friends.OnlineNode()->childCount() == 2; }));
  EXPECT_EQ(Texts(*Friends.OnlineNode()),
            (QStringList{QStringLiteral("Bob"), QStringLiteral("Carl")}));

  // Bob goes away again and takes his sorted place among the offline buddies.
  Peers.front()->Chat.Disconnect();
  // Peers.front() is the first peer added, so this disconnects Bob while Carl stays online.
  ASSERT_TRUE(Pump([this] { return Friends.OnlineNode()->childCount() == 1; }));
  EXPECT_EQ(Texts(*Friends.OfflineNode()),
            (QStringList{QStringLiteral("Bob"), QStringLiteral("edda"), QStringLiteral("Zed")}));
  // Taking in a child does not open Offline, unlike Online's first child.
  EXPECT_FALSE(Friends.OfflineNode()->isExpanded());
}

TEST_F(FriendsTreeTest, UnacceptedBuddyIsUnknownWithItsOnlinePictureAndRemovalDeletesIt) {
  LogIn();
  // The false flag adds Carl as a friend who has not accepted, and the node goes under Unknown
  // rather than Offline.
  Chat.AddFRiend("Carl", false);
  ASSERT_TRUE(Pump([this] { return Friends.UnknownNode()->childCount() == 1; }));
  EXPECT_EQ(Texts(*Friends.UnknownNode()), QStringList{QStringLiteral("Carl")});
  EXPECT_EQ(ImageOf(Friends.UnknownNode()->child(0)), TTreeIcons::kOfflineIcon);
  EXPECT_FALSE(Texts(*Friends.OfflineNode()).contains(QStringLiteral("Carl")));

  // When Carl logs in, only the picture of the Unknown node changes; the test waits for that
  // change and then checks that nothing went under Online.
  AddPeer("carl", "Carl");
  ASSERT_TRUE(
      Pump([this] { return ImageOf(Friends.UnknownNode()->child(0)) == TTreeIcons::kOnlineIcon; }));
  EXPECT_EQ(Friends.OnlineNode()->childCount(), 0);

  // PopupChar is set as a right click on the node would set it, so RemoveAction works on that
  // name.
  Menus.PopupChar = QStringLiteral("Carl");
  Actions.RemoveAction->trigger();
  ASSERT_TRUE(Pump([this] { return Friends.UnknownNode()->childCount() == 0; }));
  // The removal reaches the engine's friend list too, not only the tree.
  EXPECT_EQ(Chat.FriendList().IndexOf("Carl"), -1);
}

// There is no LogIn here: the tree methods are called directly, so no server answer can change the
// branches during the test.
TEST_F(FriendsTreeTest, RemovalMatchesLetterCaseAndClearingKeepsTheIgnoreList) {
  // With these flags Tyrin lands under Online and Orla under Offline; the counts checked below
  // depend on that placement.
  Friends.AddFriend(QStringLiteral("Tyrin"), true, true);
  Friends.AddFriend(QStringLiteral("Orla"), false, true);
  // Tyrin is also put straight under Ignoring, to show that removing a buddy leaves a same-named
  // node in that branch.
  Friends.IgnoringNode()->addChild(new QTreeWidgetItem(QStringList{QStringLiteral("Tyrin")}));

  // The lowercase name does not match "Tyrin", so nothing is removed.
  Friends.RemoveBuddyNode(QStringLiteral("tyrin"));
  EXPECT_EQ(Friends.OnlineNode()->childCount(), 1) << "only the exact name is removed";
  Friends.RemoveBuddyNode(QStringLiteral("Tyrin"));
  EXPECT_EQ(Friends.OnlineNode()->childCount(), 0);
  EXPECT_EQ(Friends.IgnoringNode()->childCount(), 1) << "names under Ignoring stay";

  // Clearing empties the buddy branches but keeps Ignoring, sets Online's expansion pending again
  // but not Offline's, and gives every top-level item the root picture again.
  Friends.ClearBuddyNodes();
  EXPECT_EQ(Friends.OfflineNode()->childCount(), 0);
  EXPECT_EQ(Friends.IgnoringNode()->childCount(), 1);
  EXPECT_TRUE(Friends.OnlineExpandPending());
  EXPECT_FALSE(Friends.OfflineExpandPending());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ImageOf(Friends.Tree().topLevelItem(i)), TTreeIcons::kRootIcon);
  }
}

// Pim, added with both flags false, becomes the one child of Unknown that the double clicks below
// rely on.
TEST_F(FriendsTreeTest, RightClickOpensTheBranchMenuAndDoubleClickQueriesOnlyBuddies) {
  Friends.AddFriend(QStringLiteral("Tyrin"), true, true);
  Friends.AddFriend(QStringLiteral("Orla"), false, true);
  Friends.AddFriend(QStringLiteral("Pim"), false, false);
  Friends.IgnoringNode()->addChild(new QTreeWidgetItem(QStringList{QStringLiteral("Vex")}));
  // Children need a visible rectangle before ClickText and the double clicks can hit them.
  Friends.Tree().expandAll();

  ClickText(FriendsView, *Friends.OnlineNode()->child(0), Qt::RightButton);
  ClickText(FriendsView, *Friends.OfflineNode()->child(0), Qt::RightButton);
  EXPECT_EQ(FriendsView.currentItem(), Friends.OfflineNode()->child(0)) << "the node is selected";
  ClickText(FriendsView, *Friends.UnknownNode()->child(0), Qt::RightButton);
  ClickText(FriendsView, *Friends.IgnoringNode(), Qt::RightButton);
  // A right click on the Online branch itself opens no menu, which is why six clicks give five
  // entries in Opened.
  ClickText(FriendsView, *Friends.OnlineNode(), Qt::RightButton);
  ClickText(FriendsView, *Friends.IgnoringNode()->child(0), Qt::RightButton);
  EXPECT_EQ(Opened, (QStringList{QStringLiteral("OnPopupMenu"), QStringLiteral("OffPopupMenu"),
                                 QStringLiteral("UnPopupMenu"), QStringLiteral("IgnorePopupMenu"),
                                 QStringLiteral("IgnorePopupMenu")}));
  // The last click was on the ignored name, so the menu's character is that name.
  EXPECT_EQ(Menus.PopupChar, QStringLiteral("Vex"));

  // Double-clicks the centre of the item's rectangle in the viewport, the same point ClickText
  // would use for the text.
  const auto doubleClick = [this](QTreeWidgetItem& node) {
    const QRect rect = FriendsView.visualItemRect(&node);
    QTest::mouseDClick(FriendsView.viewport(), Qt::LeftButton, {}, rect.center());
  };
  doubleClick(*Friends.IgnoringNode()->child(0));
  // A double click on a branch can fold it, so the tree is opened again before the next child is
  // hit.
  doubleClick(*Friends.UnknownNode());
  Friends.Tree().expandAll();
  EXPECT_EQ(TargetKind, QStringLiteral("None")) << "neither node is a buddy";
  doubleClick(*Friends.UnknownNode()->child(0));
  EXPECT_EQ(TargetKind, QStringLiteral("Char"));
  EXPECT_EQ(TargetName, QStringLiteral("Pim"));
}

TEST_F(FriendsTreeTest, TheIgnoreListWorksOnTheTreeAndUnignoredBuddiesReturnSorted) {
  LogIn();
  TIgnoreList::TEngineNames names(Chat);
  // The ignore list works on the same Friends tree and writes its lines into Lines.
  TIgnoreList ignoreList(Friends, names, [this](const QString& line) { Lines.append(line); });
  // The name comes back in the letter case the server knows, whatever case was typed.
  EXPECT_EQ(ignoreList.Ignore(QStringLiteral("cARL")), QStringLiteral("Carl"));
  // Ignoring again in another case gives the same name, and the next check shows it added no
  // second node.
  EXPECT_EQ(ignoreList.Ignore(QStringLiteral("carl")), QStringLiteral("Carl"));
  EXPECT_EQ(Texts(*Friends.IgnoringNode()), QStringList{QStringLiteral("Carl")});
  EXPECT_EQ(ImageOf(Friends.IgnoringNode()->child(0)), TTreeIcons::kRootIcon);
  // Ignoring takes Carl out of Offline.
  EXPECT_EQ(Texts(*Friends.OfflineNode()),
            (QStringList{QStringLiteral("Bob"), QStringLiteral("edda"), QStringLiteral("Zed")}));
  EXPECT_TRUE(ignoreList.IsIgnored(QStringLiteral("CARL")));

  // Unignoring returns the buddy to its sorted place under Offline, between Bob and edda.
  ignoreList.Unignore(QStringLiteral("carl"));
  EXPECT_EQ(Friends.IgnoringNode()->childCount(), 0);
  EXPECT_EQ(Texts(*Friends.OfflineNode()),
            (QStringList{QStringLiteral("Bob"), QStringLiteral("Carl"), QStringLiteral("edda"),
                         QStringLiteral("Zed")}));
}

TEST_F(FriendsTreeTest, ALongBuddyListTakesEachBuddyInItsPlaceWithoutReSorting) {
  // Buddies arrive in a scrambled order; each one goes straight to its sorted place, so the
  // branch takes in one row per buddy however long it is.
  constexpr int kBuddies = 600;
  // Each counter watches rows taken in and given up under one branch; the test compares RowsIn and
  // RowsOut with the number of buddies added and moved.
  test::TRowCounter offline(Friends.Tree(), Friends.OfflineNode());
  test::TRowCounter online(Friends.Tree(), Friends.OnlineNode());
  QStringList names;
  for (int k = 0; k < kBuddies; ++k) {
    // 257 and 600 share no factor, so k*257 mod 600 visits every number from 0 to 599 once,
    // scrambled: k=0,1,2,3 give Buddy0, Buddy257, Buddy514, Buddy171.
    const QString name = QStringLiteral("Buddy%1").arg((k * 257) % kBuddies);
    names.append(name);
    Friends.AddFriend(name, false, true);
  }
  // Exactly one row in per buddy and none out means no node was taken out and put back to re-sort
  // the branch.
  EXPECT_EQ(offline.RowsIn, kBuddies);
  EXPECT_EQ(offline.RowsOut, 0);
  // The expected order is built with the same collator the tree sorts with, so it matches the
  // locale rules and not raw code points.
  const QCollator collator = TreeCollator(English());
  std::stable_sort(names.begin(), names.end(), [&collator](const QString& a, const QString& b) {
    return collator.compare(a, b) < 0;
  });
  EXPECT_EQ(Texts(*Friends.OfflineNode()), names);

  // Coming online moves one row each way; the letter case of the name must match exactly.
  TVeyraChat& chat = Chat;
  // A status change to online for a known buddy moves its node from Offline to Online.
  Friends.VeyraChatFriendStatusChange(chat, TFriendInfo{"Buddy300", true, true});
  Friends.VeyraChatFriendStatusChange(chat, TFriendInfo{"Buddy12", true, true});
  // "buddy7" does not match "Buddy7" in letter case, so no row leaves Offline and RowsOut stays at
  // 2.
  Friends.RemoveBuddyNode(QStringLiteral("buddy7"));
  EXPECT_EQ(offline.RowsOut, 2);
  EXPECT_EQ(online.RowsIn, 2);
  EXPECT_EQ(Texts(*Friends.OnlineNode()),
            (QStringList{QStringLiteral("Buddy12"), QStringLiteral("Buddy300")}));
  // Buddy7 stays in the expected list because the lowercase removal missed it.
  names.removeOne(QStringLiteral("Buddy300"));
  names.removeOne(QStringLiteral("Buddy12"));
  EXPECT_EQ(Texts(*Friends.OfflineNode()), names);
}

} // namespace
} // namespace tessra::testing
