/*
 * Keeps a QTreeWidget in step with the engine's buddy list and the ignore list, under four fixed
 * top-level nodes found by row. Engine events decode the name and add, remove, or move (remove
 * then re-add) a buddy node, each insert placing it by the locale collator so the buddy branches
 * stay sorted. An event filter on the viewport turns right presses and left double clicks into the
 * OnPopup and QueryChar callbacks. The expand flags open a branch at its first child after
 * construction or a clear.
 */
#include "app/FriendsTree.h"

#include <memory>

#include <QMouseEvent>
#include <QTreeWidget>

#include "app/TreeIcons.h"
#include "text/ChatTextCodec.h"

namespace tessra {

namespace {

// Rows of the fixed nodes in the order the constructor adds them; every node accessor reads its
// row, so the two orders must match.
enum TBranch { kOnline = 0, kOffline = 1, kUnknown = 2, kIgnoring = 3 };

} // namespace

TFriendsTree::TFriendsTree(QTreeWidget& tree, const TTreeIcons& icons, const QLocale& locale)
    : View(tree), Icons(icons), Collator(TreeCollator(locale)) {
  // Old nodes go first, so rows 0 to 3 are exactly the fixed nodes.
  View.clear();
  View.setColumnCount(1);
  View.setHeaderHidden(true);
  View.setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (const QString& text : {QStringLiteral("Online Friends"), QStringLiteral("Offline Friends"),
                              QStringLiteral("Unknown"), QStringLiteral("Ignoring")}) {
    auto* node = new QTreeWidgetItem(QStringList{text});
    Icons.SetImageIndex(*node, TTreeIcons::kRootIcon);
    View.addTopLevelItem(node);
  }
  View.viewport()->installEventFilter(this);
}

TFriendsTree::~TFriendsTree() = default;

QTreeWidgetItem* TFriendsTree::OnlineNode() const {
  return View.topLevelItem(kOnline);
}

QTreeWidgetItem* TFriendsTree::OfflineNode() const {
  return View.topLevelItem(kOffline);
}

QTreeWidgetItem* TFriendsTree::UnknownNode() const {
  return View.topLevelItem(kUnknown);
}

QTreeWidgetItem* TFriendsTree::IgnoringNode() const {
  return View.topLevelItem(kIgnoring);
}

void TFriendsTree::AddFriend(const QString& name, bool online, bool accepted) {
  // Acceptance is checked before the online state: an unaccepted buddy goes under "Unknown" even
  // when online, though it still gets the online picture.
  QTreeWidgetItem* parent = !accepted ? UnknownNode() : online ? OnlineNode() : OfflineNode();
  auto* node = new QTreeWidgetItem(QStringList{name});
  Icons.SetImageIndex(*node, online ? TTreeIcons::kOnlineIcon : TTreeIcons::kOfflineIcon);
  InsertSortedChild(*parent, node, Collator);
  // Each flag opens its branch only at the first insert after it was set; later inserts leave a
  // user's collapse alone.
  if (parent == OnlineNode() && ExpandOnline) {
    ExpandOnline = false;
    parent->setExpanded(true);
  } else if (parent == OfflineNode() && ExpandOffline) {
    ExpandOffline = false;
    parent->setExpanded(true);
  }
}

void TFriendsTree::RemoveBuddyNode(const QString& name) {
  // The buddy branches are kept sorted, so a binary search finds the name.
  for (QTreeWidgetItem* branch : {OnlineNode(), OfflineNode(), UnknownNode()}) {
    if (const int i = FindSortedChild(*branch, name, Collator); i >= 0) {
      const std::unique_ptr<QTreeWidgetItem> gone(branch->takeChild(i));
      return;
    }
  }
}

void TFriendsTree::ClearBuddyNodes() {
  // Repaints are held off while many children are deleted, and the earlier setting is put back
  // after.
  const bool updates = View.updatesEnabled();
  View.setUpdatesEnabled(false);
  for (QTreeWidgetItem* branch : {OnlineNode(), OfflineNode(), UnknownNode()}) {
    qDeleteAll(branch->takeChildren());
  }
  View.setUpdatesEnabled(updates);
  // After a clear "Online Friends" opens at its next child again, while "Offline Friends" stays
  // shut.
  ExpandOnline = true;
  ExpandOffline = false;
}

QStringList TFriendsTree::Children(TBuddyBranch branch) const {
  QStringList texts;
  // The branch value is taken as the row; a row with no node gives an empty list.
  if (const QTreeWidgetItem* node = View.topLevelItem(static_cast<int>(branch))) {
    for (int i = 0; i < node->childCount(); ++i) {
      texts.append(node->child(i)->text(0));
    }
  }
  return texts;
}

void TFriendsTree::RemoveChild(TBuddyBranch branch, int index) {
  QTreeWidgetItem* node = View.topLevelItem(static_cast<int>(branch));
  if (node != nullptr && index >= 0 && index < node->childCount()) {
    const std::unique_ptr<QTreeWidgetItem> gone(node->takeChild(index));
  }
}

void TFriendsTree::AppendIgnored(const QString& name) {
  // Appended last without sorting, keeping the order the ignore list uses.
  IgnoringNode()->addChild(new QTreeWidgetItem(QStringList{name}));
}

void TFriendsTree::VeyraChatFriendAdd(TVeyraChat&, const TFriendInfo& friendInfo) {
  AddFriend(DecodeChatBytes(friendInfo.Name), friendInfo.Online, friendInfo.Accepted);
}

void TFriendsTree::VeyraChatFriendRemove(TVeyraChat&, const TFriendInfo& friendInfo) {
  RemoveBuddyNode(DecodeChatBytes(friendInfo.Name));
}

void TFriendsTree::VeyraChatFriendStatusChange(TVeyraChat&, const TFriendInfo& friendInfo) {
  const QString name = DecodeChatBytes(friendInfo.Name);
  // Re-inserting moves the node to the branch and picture of the new state; the insert may also
  // open a pending branch.
  RemoveBuddyNode(name);
  AddFriend(name, friendInfo.Online, friendInfo.Accepted);
}

bool TFriendsTree::FriendsTreeViewMouseDown(Qt::MouseButton button, const QPoint& pos,
                                            const QPoint& globalPos) {
  if (button != Qt::RightButton) {
    return false;
  }
  QTreeWidgetItem* node = View.itemAt(pos);
  if (node == nullptr) {
    return false;
  }
  View.setCurrentItem(node);
  QTreeWidgetItem* parent = node->parent();
  // Without a popup handler the node is still selected and the press still counts as handled.
  if (!OnPopup) {
    return true;
  }
  // Of the fixed nodes only "Ignoring" opens a menu, with an empty name; the other three only
  // become selected.
  if (parent == nullptr) {
    if (node == IgnoringNode()) {
      OnPopup(*this, TBuddyMenu::Ignore, QString(), globalPos);
    }
    return true;
  }
  const QString name = node->text(0);
  if (parent == OnlineNode()) {
    OnPopup(*this, TBuddyMenu::Online, name, globalPos);
  } else if (parent == OfflineNode()) {
    OnPopup(*this, TBuddyMenu::Offline, name, globalPos);
  } else if (parent == UnknownNode()) {
    OnPopup(*this, TBuddyMenu::Unknown, name, globalPos);
  } else if (parent == IgnoringNode()) {
    OnPopup(*this, TBuddyMenu::Ignore, name, globalPos);
  }
  return true;
}

void TFriendsTree::FriendsTreeViewDblClick(const QPoint& pos) {
  QTreeWidgetItem* node = View.itemAt(pos);
  // Buddies are the only nodes with a picture above 2.
  if (node != nullptr && TTreeIcons::ImageIndex(*node) > 2 && QueryChar) {
    QueryChar(node->text(0));
  }
}

bool TFriendsTree::eventFilter(QObject* watched, QEvent* event) {
  if (watched == View.viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // A right press that opened a menu is not the tree's to handle as well: the release went
      // to the menu.
      if (FriendsTreeViewMouseDown(mouse->button(), mouse->position().toPoint(),
                                   mouse->globalPosition().toPoint())) {
        // Returning true eats the press so the tree does not act on it too; left presses and
        // presses on empty space reach the tree.
        return true;
      }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) {
        FriendsTreeViewDblClick(mouse->position().toPoint());
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

} // namespace tessra
