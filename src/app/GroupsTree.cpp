/*
 * Keeps a QTreeWidget of chat groups under two fixed nodes, "Public Groups" and "Private Groups",
 * and turns the user's clicks on it into engine calls. Each group node is a TGroupNode kept in
 * collator order under its branch and also indexed by case-folded name in PublicByName or
 * PrivateByName, so lookups need no walk; adding and removing must touch both the branch and its
 * index. Public mutes are sent to the engine, while private mutes change only the node's picture.
 * Clicking a node's picture toggles listening and muted, a right press asks OnPopup for a menu,
 * and a double click makes the group the message target.
 */
#include "app/GroupsTree.h"

#include <memory>

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

#include "app/TreeIcons.h"
#include "common/CaseFold.h"
#include "common/Trace.h"
#include "engine/VeyraChat.h"
#include "settings/Prompt.h"
#include "text/ChatTextCodec.h"

namespace tessra {

namespace {

// Rows of the fixed nodes in the order the constructor adds them.
enum TBranch { kPublic = 0, kPrivate = 1 };

// Item type given to group nodes; the fixed branch nodes keep the default type.
constexpr int kGroupNodeType = QTreeWidgetItem::UserType + 7;

bool SameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Any picture besides listening or muted, the root picture included, reads as None.
TGroupNodeIcon IconOfIndex(int index) {
  switch (index) {
  case TTreeIcons::kListeningIcon:
    return TGroupNodeIcon::Listening;
  case TTreeIcons::kMutedIcon:
    return TGroupNodeIcon::Muted;
  default:
    return TGroupNodeIcon::None;
  }
}

// A node under "Public Groups" or "Private Groups": the tree owns it, the chat presenter reads
// and sets its picture through the panel's node interface.
class TGroupNode final : public QTreeWidgetItem, public TGroupPanelNode {
public:
  TGroupNode(const QString& text, const TTreeIcons& icons)
      : QTreeWidgetItem(QStringList{text}, kGroupNodeType), Icons(icons) {
    // A new node starts with the root picture, with no listening or muted state, until other code
    // sets one.
    Icons.SetImageIndex(*this, TTreeIcons::kRootIcon);
  }

  QString Text() const override { return text(0); }
  TGroupNodeIcon Icon() const override { return IconOfIndex(TTreeIcons::ImageIndex(*this)); }
  void SetIcon(TGroupNodeIcon icon) override {
    switch (icon) {
    case TGroupNodeIcon::Listening:
      Icons.SetImageIndex(*this, TTreeIcons::kListeningIcon);
      break;
    case TGroupNodeIcon::Muted:
      Icons.SetImageIndex(*this, TTreeIcons::kMutedIcon);
      break;
    case TGroupNodeIcon::None:
      Icons.SetImageIndex(*this, TTreeIcons::kRootIcon);
      break;
    }
  }

private:
  const TTreeIcons& Icons;
};

} // namespace

TGroupsTree::TGroupsTree(QTreeWidget& tree, const TTreeIcons& icons, TVeyraChat& chat,
                         TPrompt& prompt, const QLocale& locale)
    : View(tree), Icons(icons), Chat(chat), Prompt(prompt), Collator(TreeCollator(locale)) {
  // Old nodes go first so rows 0 and 1 are exactly the fixed nodes the accessors read.
  View.clear();
  View.setColumnCount(1);
  View.setHeaderHidden(true);
  View.setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (const QString& text : {QStringLiteral("Public Groups"), QStringLiteral("Private Groups")}) {
    auto* node = new QTreeWidgetItem(QStringList{text});
    Icons.SetImageIndex(*node, TTreeIcons::kRootIcon);
    View.addTopLevelItem(node);
  }
  View.viewport()->installEventFilter(this);
}

TGroupsTree::~TGroupsTree() = default;

QTreeWidgetItem* TGroupsTree::PublicNode() const {
  return View.topLevelItem(kPublic);
}

QTreeWidgetItem* TGroupsTree::PrivateNode() const {
  return View.topLevelItem(kPrivate);
}

QString TGroupsTree::OwnName() const {
  return CurrentChar ? CurrentChar() : QString();
}

void TGroupsTree::BeginGroupUpdate() {
  // Calls nest: only the outermost Begin turns updates off and remembers the earlier setting, and
  // only the matching outermost End restores it; an End with no open Begin is ignored.
  if (UpdateDepth++ == 0) {
    UpdatesWereEnabled = View.updatesEnabled();
    View.setUpdatesEnabled(false);
  }
}

void TGroupsTree::EndGroupUpdate() {
  if (UpdateDepth > 0 && --UpdateDepth == 0) {
    View.setUpdatesEnabled(UpdatesWereEnabled);
  }
}

QTreeWidgetItem* TGroupsTree::AddGroupNode(QTreeWidgetItem& parent, const QString& text) {
  auto* node = new TGroupNode(text, Icons);
  // The index key goes through CaseFolded, as every lookup key does, so lookups match names that
  // differ only in case.
  InsertSortedChild(parent, node, Collator);
  (&parent == PublicNode() ? PublicByName : PrivateByName).insert(CaseFolded(text), node);
  return node;
}

void TGroupsTree::ExpandOnce(QTreeWidgetItem& parent) {
  // Each branch has its own flag, so each opens once at its first new child after construction or
  // a clear.
  bool& pending = &parent == PublicNode() ? ExpandPublic : ExpandPrivate;
  if (pending) {
    pending = false;
    parent.setExpanded(true);
  }
}

bool TGroupsTree::IsMutedChannel(const QString& groupName) {
  if (!MutedChannels) {
    return false;
  }
  // MutedChannels is called on each check; the folded set is rebuilt only when the list differs
  // from the one last seen, comparing data pointer and size instead of contents.
  const QStringList muted = MutedChannels();
  // The copy kept shares the list's data, so any change to the list gives it new data.
  if (muted.constData() != MutedSeen.constData() || muted.size() != MutedSeen.size()) {
    MutedSeen = muted;
    MutedFolded.clear();
    for (const QString& name : muted) {
      MutedFolded.insert(CaseFolded(name), true);
    }
  }
  // Stored names and the query both go through CaseFolded, so they match whenever their folded
  // forms are equal.
  return MutedFolded.contains(CaseFolded(groupName));
}

TGroupPanelNode* TGroupsTree::GetPublicGroupNode(const QString& groupName) {
  // An existing node is returned as it is; only a new node gets the stored mute check and the
  // first-child expand.
  const auto found = PublicByName.constFind(CaseFolded(groupName));
  if (found != PublicByName.constEnd()) {
    // The index holds only nodes made by AddGroupNode, so the cast reaches the node's panel side.
    return dynamic_cast<TGroupNode*>(*found);
  }
  QTreeWidgetItem* groups = PublicNode();
  QTreeWidgetItem* node = AddGroupNode(*groups, groupName);
  // A group stored as muted is muted through the engine as soon as its node appears; no picture is
  // set on the node here.
  if (IsMutedChannel(groupName)) {
    MuteGroup(groupName);
  }
  ExpandOnce(*groups);
  return dynamic_cast<TGroupNode*>(node);
}

QTreeWidgetItem* TGroupsTree::FindPrivateNode(const QString& groupName) const {
  return PrivateByName.value(CaseFolded(groupName), nullptr);
}

QTreeWidgetItem* TGroupsTree::GetPrivateNode(const QString& groupName) {
  TraceApp(QStringLiteral("GetPrivateNode \"") + groupName + QLatin1Char('"'));
  QTreeWidgetItem* found = FindPrivateNode(groupName);
  if (lcTessraApp().isDebugEnabled()) {
    // The trace still lists the nodes passed over on the way, as a walk of the branch would.
    QTreeWidgetItem* groups = PrivateNode();
    for (int i = 0; i < groups->childCount(); ++i) {
      TraceApp(QStringLiteral("compare to \"") + groups->child(i)->text(0) + QLatin1Char('"'));
      if (groups->child(i) == found) {
        break;
      }
    }
  }
  if (found != nullptr) {
    return found;
  }
  QTreeWidgetItem* groups = PrivateNode();
  QTreeWidgetItem* node = AddGroupNode(*groups, groupName);
  TraceApp(QStringLiteral("new group added ") + groupName);
  // A new private group starts as listening, unlike a new public node, which keeps the root
  // picture.
  Icons.SetImageIndex(*node, TTreeIcons::kListeningIcon);
  ExpandOnce(*groups);
  return node;
}

bool TGroupsTree::HasPrivateGroupNode(const QString& groupName) const {
  return FindPrivateNode(groupName) != nullptr;
}

bool TGroupsTree::IsPrivateGroupMuted(const QString& groupName) const {
  const QTreeWidgetItem* node = FindPrivateNode(groupName);
  // A group with no node counts as muted, as does a node showing any picture other than listening.
  return node == nullptr || TTreeIcons::ImageIndex(*node) != TTreeIcons::kListeningIcon;
}

void TGroupsTree::RemovePrivateGroup(const QString& groupName) {
  QTreeWidgetItem* groups = PrivateNode();
  // One node per name: the index holds it.
  if (QTreeWidgetItem* node = PrivateByName.take(CaseFolded(groupName))) {
    // The node's row is found again by its sort order before the branch gives it up for deletion.
    const std::unique_ptr<QTreeWidgetItem> gone(
        groups->takeChild(SortedChildPosition(*groups, *node, Collator)));
  }
  // The message target is dropped when it was this group, whether or not a node existed.
  if (IsPrivateTarget && IsPrivateTarget(groupName) && ClearTarget) {
    ClearTarget();
  }
}

void TGroupsTree::MuteGroup(const QString& groupName) {
  const int index = Chat.GroupList().IndexOf(EncodeChatBytes(groupName));
  // The engine is asked only for a group it lists that is not muted yet, so repeated calls send
  // nothing more.
  if (index >= 0 && !Chat.GroupList().GetGroup(index).Muted) {
    Chat.IgnoreGroup(index);
  }
}

void TGroupsTree::ListenGroup(const QString& groupName) {
  const int index = Chat.GroupList().IndexOf(EncodeChatBytes(groupName));
  // Likewise only a listed, muted group is unmuted.
  if (index >= 0 && Chat.GroupList().GetGroup(index).Muted) {
    Chat.UnignoreGroup(index);
  }
}

void TGroupsTree::MutePrivateGroup(const QString& groupName) {
  if (QTreeWidgetItem* node = FindPrivateNode(groupName)) {
    // Private mutes change only the node's picture; nothing is sent to the engine.
    Icons.SetImageIndex(*node, TTreeIcons::kMutedIcon);
  }
}

void TGroupsTree::ListenPrivateGroup(const QString& groupName) {
  if (QTreeWidgetItem* node = FindPrivateNode(groupName)) {
    Icons.SetImageIndex(*node, TTreeIcons::kListeningIcon);
  }
}

void TGroupsTree::LeavePrivateGroup(const QString& groupName) {
  const QString own = OwnName();
  Chat.PrivateGroupLeave(EncodeChatBytes(groupName));
  // A group bearing the character's own name, in any letter case, also has all its members kicked.
  if (SameName(groupName, own)) {
    Chat.PrivateGroupKickAll();
  }
  RemovePrivateGroup(groupName);
  if (AddPrivateLeaveLine) {
    AddPrivateLeaveLine(groupName, own);
  }
}

void TGroupsTree::ClearGroupNodes() {
  QTreeWidgetItem* publicGroups = PublicNode();
  // With no public group shown nothing is known about their mutes (the tree was emptied
  // already, or the character never got its groups); saving then would wipe the stored list.
  if (publicGroups->childCount() > 0 && SaveMutedChannels) {
    QStringList muted;
    for (int i = 0; i < publicGroups->childCount(); ++i) {
      if (TTreeIcons::ImageIndex(*publicGroups->child(i)) == TTreeIcons::kMutedIcon) {
        muted.append(publicGroups->child(i)->text(0));
      }
    }
    // The list holds the text of each public node showing the muted picture, in branch order.
    SaveMutedChannels(muted);
  }
  BeginGroupUpdate();
  // The indexes are emptied along with the nodes, so no entry is left pointing at a deleted node.
  PublicByName.clear();
  PrivateByName.clear();
  qDeleteAll(publicGroups->takeChildren());
  qDeleteAll(PrivateNode()->takeChildren());
  EndGroupUpdate();
  // Both branches open again at their next first child.
  ExpandPublic = true;
  ExpandPrivate = true;
}

TGroupNodeIcon TGroupsTree::NodeIcon(const QTreeWidgetItem& node) {
  return IconOfIndex(TTreeIcons::ImageIndex(node));
}

void TGroupsTree::VeyraChatPrivateGroupInvite(TVeyraChat&, const TBytes& groupName) {
  const QString name = DecodeChatBytes(groupName);
  const QString question = QStringLiteral("You have been invited to join the private chat group ") +
                           QStringLiteral("\r\n") + name +
                           QStringLiteral(".  Would you like to join?");
  // Agreeing joins the group and makes its node at once, showing as listening.
  if (Prompt.Question(View.window(), question)) {
    Chat.PrivateGroupJoin(groupName);
    GetPrivateNode(name);
  } else {
    // Leaving a group one has only been invited to turns the invitation down.
    Chat.PrivateGroupLeave(groupName);
  }
}

bool TGroupsTree::GroupsTreeViewMouseDown(Qt::MouseButton button, const QPoint& pos,
                                          const QPoint& globalPos) {
  if (button != Qt::RightButton) {
    return false;
  }
  QTreeWidgetItem* node = View.itemAt(pos);
  if (node == nullptr) {
    return false;
  }
  View.setCurrentItem(node);
  // The node is selected and the press is handled even with no handler, or on a fixed node, which
  // opens no menu.
  if (OnPopup) {
    if (node->parent() == PublicNode()) {
      OnPopup(*this, TGroupMenu::Public, node->text(0), globalPos);
    } else if (node->parent() == PrivateNode()) {
      OnPopup(*this, TGroupMenu::Private, node->text(0), globalPos);
    }
  }
  return true;
}

void TGroupsTree::GroupsTreeViewMouseUp(Qt::MouseButton, const QPoint& pos) {
  QTreeWidgetItem* hit = View.itemAt(pos);
  // Only a release on a node's picture toggles anything; a release elsewhere on the row does
  // nothing.
  if (hit == nullptr || !IconRect(*hit).contains(pos)) {
    return;
  }
  QTreeWidgetItem* selected = View.currentItem();
  // The node toggled is the current item if selected, else the first selected node, not
  // necessarily the one under the pointer.
  if (selected == nullptr || !selected->isSelected()) {
    const QList<QTreeWidgetItem*> items = View.selectedItems();
    selected = items.isEmpty() ? nullptr : items.first();
  }
  if (selected == nullptr) {
    return;
  }
  QTreeWidgetItem* parent = selected->parent();
  const bool isPublic = parent == PublicNode();
  // Only nodes under one of the two branches toggle; the fixed nodes themselves are skipped.
  if (!isPublic && parent != PrivateNode()) {
    return;
  }
  const QString name = selected->text(0);
  // The picture changes at once; the server's confirmation of a public mute then finds it
  // already showing and writes no line about it.
  switch (TTreeIcons::ImageIndex(*selected)) {
  case TTreeIcons::kListeningIcon:
    Icons.SetImageIndex(*selected, TTreeIcons::kMutedIcon);
    if (isPublic) {
      MuteGroup(name);
    } else {
      MutePrivateGroup(name);
    }
    break;
  case TTreeIcons::kMutedIcon:
    Icons.SetImageIndex(*selected, TTreeIcons::kListeningIcon);
    if (isPublic) {
      ListenGroup(name);
    } else {
      ListenPrivateGroup(name);
    }
    break;
  default:
    // Any other picture, such as the root picture a new public node starts with, toggles nothing.
    break;
  }
}

void TGroupsTree::GroupsTreeViewDblClick(const QPoint& pos) {
  QTreeWidgetItem* node = View.itemAt(pos);
  // Fixed branch nodes have no parent and are skipped.
  if (node == nullptr || node->parent() == nullptr) {
    return;
  }
  const QString name = node->text(0);
  if (node->parent() == PublicNode()) {
    if (QueryPublic) {
      QueryPublic(name);
    }
  } else if (node->parent() == PrivateNode()) {
    if (QueryPrivate) {
      QueryPrivate(name);
    }
  }
}

QRect TGroupsTree::IconRect(const QTreeWidgetItem& node) const {
  const QRect itemRect = View.visualItemRect(&node);
  if (!itemRect.isValid()) {
    // A node with no visible row gives an empty rectangle, which contains no point.
    return QRect();
  }
  // The same option the item delegate paints the node with, so that the hit test follows
  // the style's own layout of picture and text.
  QStyle* style = View.style();
  QStyleOptionViewItem option;
  option.initFrom(View.viewport());
  option.widget = &View;
  option.rect = itemRect;
  option.font = node.font(0);
  option.fontMetrics = QFontMetrics(option.font);
  option.text = node.text(0);
  option.icon = node.icon(0);
  option.features = QStyleOptionViewItem::HasDisplay;
  if (!option.icon.isNull()) {
    option.features |= QStyleOptionViewItem::HasDecoration;
  }
  const int small = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &View);
  // The tree's own icon size is used when set, else the style's small icon size.
  const QSize iconSize = View.iconSize().isValid() ? View.iconSize() : QSize(small, small);
  option.decorationSize = option.icon.isNull() ? QSize() : option.icon.actualSize(iconSize);
  option.decorationPosition = QStyleOptionViewItem::Left;
  option.decorationAlignment = Qt::AlignCenter;
  option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  option.showDecorationSelected =
      style->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, &View) != 0;
  // The result is in viewport coordinates like the item rectangle, so it is tested against the
  // mouse position directly.
  return style->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, &View);
}

bool TGroupsTree::eventFilter(QObject* watched, QEvent* event) {
  if (watched == View.viewport()) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (GroupsTreeViewMouseDown(mouse->button(), mouse->position().toPoint(),
                                  mouse->globalPosition().toPoint())) {
        // Eating a handled right press keeps the tree from acting on it too; its release still
        // reaches GroupsTreeViewMouseUp.
        return true;
      }
      break;
    }
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // Releases of every button reach the picture toggle; the button is not checked.
      GroupsTreeViewMouseUp(mouse->button(), mouse->position().toPoint());
      break;
    }
    case QEvent::MouseButtonDblClick: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) {
        GroupsTreeViewDblClick(mouse->position().toPoint());
      }
      break;
    }
    default:
      break;
    }
  }
  // Every event except a handled right press is passed on to the tree.
  return QObject::eventFilter(watched, event);
}

} // namespace tessra
