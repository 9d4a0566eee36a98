/*
 * Builds the context menus of the buddy tree, the group tree and the console, and runs their
 * entries on the window's shared actions. Each menu entry is an action owned by its menu that
 * triggers the matching shared action. WireActions connects each of the shared actions it lists,
 * once, to a handler here. A handler reads PopupChar or PopupGroup. The tree callbacks and the
 * Show functions store that name and then call Popup. Popup rewrites captions, visibility and
 * enabled state for that name and then runs ExecMenu. The file also turns wheel turns over the
 * console into pixel scrolling and keeps the leftover fraction between turns.
 */
#include "app/PopupMenus.h"

#include <algorithm>
#include <utility>

#include <QAction>
#include <QFontInfo>
#include <QMenu>
#include <QTreeWidgetItem>

#include "app/FriendsTree.h"
#include "app/GroupsTree.h"
#include "app/MainActions.h"
#include "console/ChatConsole.h"
#include "engine/VeyraChat.h"
#include "text/ChatTextCodec.h"

namespace tessra {

namespace {

// Ignores letter case; used to recognise the user's own name.
bool SameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One row of a menu's layout: an entry and the window action it runs, or a separator.
struct TEntrySpec {
  TMenuEntry Entry;
  // A pointer to a member of TMainActions, resolved against the actual actions object only when
  // the menus are built.
  QAction* TMainActions::*Action; // null for a separator
};

using T = TMainActions;
// The entry kind of a separator is never read: BuildMenus checks only the null action and adds no
// entry for it.
constexpr TEntrySpec kSeparator{TMenuEntry::Query, nullptr};
constexpr TEntrySpec kQueryChar{TMenuEntry::Query, &T::QueryCharAction};
constexpr TEntrySpec kQueryGroup{TMenuEntry::Query, &T::QueryGroupAction};
constexpr TEntrySpec kInvite{TMenuEntry::Invite, &T::InviteAction};
constexpr TEntrySpec kKick{TMenuEntry::Kick, &T::KickCharAction};
constexpr TEntrySpec kWhois{TMenuEntry::Whois, &T::WhoisAction};
constexpr TEntrySpec kAdd{TMenuEntry::Add, &T::AddFriendAction};
constexpr TEntrySpec kAccept{TMenuEntry::Accept, &T::AcceptAction};
constexpr TEntrySpec kRemove{TMenuEntry::Remove, &T::RemoveAction};
constexpr TEntrySpec kIgnore{TMenuEntry::Ignore, &T::IgnoreAction};
constexpr TEntrySpec kUnIgnore{TMenuEntry::UnIgnore, &T::UnIgnoreAction};
constexpr TEntrySpec kMerge{TMenuEntry::Merge, &T::MergeIgnorelistAction};
constexpr TEntrySpec kExport{TMenuEntry::Export, &T::ExportIgnorelistAction};
constexpr TEntrySpec kLeave{TMenuEntry::Leave, &T::LeavePrivAction};
constexpr TEntrySpec kKickAll{TMenuEntry::KickAll, &T::KickAllAction};
constexpr TEntrySpec kMute{TMenuEntry::Mute, &T::MuteAction};
constexpr TEntrySpec kListen{TMenuEntry::Listen, &T::UnMuteAction};

struct TMenuSpec {
  const char* ObjectName;
  std::initializer_list<TEntrySpec> Entries;
};

// In the order of TPopupMenuKind.
const TMenuSpec kMenuSpecs[kPopupMenuCount] = {
    {"OnPopupMenu", {kQueryChar, kInvite, kSeparator, kWhois, kRemove, kSeparator, kIgnore}},
    {"OffPopupMenu", {kWhois, kSeparator, kRemove, kSeparator, kIgnore}},
    {"UnPopupMenu",
     {kQueryChar, kInvite, kSeparator, kWhois, kAccept, kSeparator, kRemove, kSeparator, kIgnore}},
    {"IgnorePopupMenu", {kUnIgnore, kMerge, kExport}},
    {"PubPopupMenu", {kQueryGroup, kSeparator, kMute, kListen}},
    {"PrivPopupMenu", {kQueryGroup, kSeparator, kLeave, kKickAll, kSeparator, kMute, kListen}},
    {"CharPopupMenu",
     {kQueryChar, kInvite, kSeparator, kWhois, kAdd, kAccept, kRemove, kSeparator, kIgnore}},
    {"PrivCharPopupMenu",
     {kQueryChar, kInvite, kSeparator, kKick, kSeparator, kWhois, kAdd, kAccept, kRemove,
      kSeparator, kIgnore}},
};

// Index into Menus and kMenuSpecs; both follow the order of TPopupMenuKind.
size_t Slot(TPopupMenuKind kind) {
  return static_cast<size_t>(kind);
}

// A name in a caption is shown as it is: an ampersand in it is no access key.
QString CaptionName(const QString& name) {
  // For example, "R&D" becomes "R&&D", which the menu shows as R&D.
  QString escaped = name;
  escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return escaped;
}

} // namespace

TPopupMenus::TPopupMenus(TMainActions& actions, TVeyraChat& chat, TFriendsTree& friends,
                         TGroupsTree& groups)
    : Actions(actions), Chat(chat), Friends(friends), Groups(groups) {
  // Shows the menu modally at the given point. If ExecMenu is emptied, Popup still prepares the
  // menu but shows nothing.
  ExecMenu = [](QMenu& menu, const QPoint& globalPos) { menu.exec(globalPos); };
  // The menus are built before the tree callbacks are set, so a popup never finds a menu missing.
  BuildMenus();
  WireActions();
  Friends.OnPopup = [this](TFriendsTree&, TBuddyMenu menu, const QString& charName,
                           const QPoint& globalPos) {
    // Stored before Popup, so that both the menu's preparation and the handler of the chosen entry
    // read this name.
    PopupChar = charName;
    switch (menu) {
    case TBuddyMenu::Online:
      Popup(TPopupMenuKind::OnPopupMenu, globalPos);
      break;
    case TBuddyMenu::Offline:
      Popup(TPopupMenuKind::OffPopupMenu, globalPos);
      break;
    case TBuddyMenu::Unknown:
      Popup(TPopupMenuKind::UnPopupMenu, globalPos);
      break;
    case TBuddyMenu::Ignore:
      Popup(TPopupMenuKind::IgnorePopupMenu, globalPos);
      break;
    }
  };
  Groups.OnPopup = [this](TGroupsTree&, TGroupMenu menu, const QString& groupName,
                          const QPoint& globalPos) {
    PopupGroup = groupName;
    Popup(menu == TGroupMenu::Public ? TPopupMenuKind::PubPopupMenu : TPopupMenuKind::PrivPopupMenu,
          globalPos);
  };
}

TPopupMenus::~TPopupMenus() {
  // The callbacks capture this object; clearing them keeps the trees from calling into it after it
  // is gone.
  Friends.OnPopup = nullptr;
  Groups.OnPopup = nullptr;
}

void TPopupMenus::BuildMenus() {
  for (int k = 0; k < kPopupMenuCount; ++k) {
    const TMenuSpec& spec = kMenuSpecs[k];
    TMenu& menu = Menus[static_cast<size_t>(k)];
    // The menu is owned by the unique_ptr and has no Qt parent.
    menu.Menu = std::make_unique<QMenu>();
    menu.Menu->setObjectName(QString::fromLatin1(spec.ObjectName));
    for (const TEntrySpec& row : spec.Entries) {
      if (row.Action == nullptr) {
        menu.Menu->addSeparator();
        continue;
      }
      // Resolves the row's member pointer to the window's shared action.
      QAction* shared = Actions.*row.Action;
      // The entry is the menu's child; its trigger runs the window's action.
      QAction* entry = menu.Menu->addAction(shared->text());
      entry->setObjectName(shared->objectName());
      // The shared action is the connection's context object, so the forwarding connection goes
      // away when the shared action is destroyed.
      connect(entry, &QAction::triggered, shared, [shared] { shared->trigger(); });
      // Keeps the kind for Entry lookups and the shared action for copying its enabled state in
      // Prepare.
      menu.Entries.push_back(TEntry{row.Entry, entry, shared});
    }
  }
}

void TPopupMenus::WireActions() {
  // Only these actions get a handler here; Ignore, UnIgnore, Merge and Export appear in the menus
  // but are not connected in this file.
  const std::pair<QAction*, void (TPopupMenus::*)()> handlers[] = {
      {Actions.WhoisAction, &TPopupMenus::WhoisActionExecute},
      {Actions.QueryCharAction, &TPopupMenus::QueryCharActionExecute},
      {Actions.QueryGroupAction, &TPopupMenus::QueryGroupActionExecute},
      {Actions.AddFriendAction, &TPopupMenus::AddFriendActionExecute},
      {Actions.AcceptAction, &TPopupMenus::AcceptActionExecute},
      {Actions.RemoveAction, &TPopupMenus::RemoveActionExecute},
      {Actions.InviteAction, &TPopupMenus::InviteActionExecute},
      {Actions.MuteAction, &TPopupMenus::MuteActionExecute},
      {Actions.UnMuteAction, &TPopupMenus::UnMuteActionExecute},
      {Actions.LeavePrivAction, &TPopupMenus::LeavePrivActionExecute},
      {Actions.KickCharAction, &TPopupMenus::KickCharActionExecute},
      {Actions.KickAllAction, &TPopupMenus::KickAllActionExecute},
  };
  for (const auto& [action, handler] : handlers) {
    // The member pointer is copied into each lambda, so every connection calls its own handler.
    connect(action, &QAction::triggered, this, [this, h = handler] { (this->*h)(); });
  }
}

QMenu& TPopupMenus::Menu(TPopupMenuKind kind) const {
  return *Menus[Slot(kind)].Menu;
}

// Returns the first entry of that kind, or null when the menu has none. SetCaption and SetVisible
// then do nothing.
QAction* TPopupMenus::Entry(TPopupMenuKind kind, TMenuEntry entry) const {
  for (const TEntry& e : Menus[Slot(kind)].Entries) {
    if (e.Kind == entry) {
      return e.Item;
    }
  }
  return nullptr;
}

QString TPopupMenus::OwnName() const {
  // With no CurrentChar callback the own name is empty, and IsOwnName is then always false.
  return CurrentChar ? CurrentChar() : QString();
}

bool TPopupMenus::IsOwnName(const QString& name) const {
  const QString own = OwnName();
  // An empty own name matches nothing, not even an empty name.
  return !own.isEmpty() && SameName(name, own);
}

void TPopupMenus::SetCaption(TPopupMenuKind kind, TMenuEntry entry, const QString& verb,
                             const QString& name) {
  if (QAction* action = Entry(kind, entry)) {
    action->setText(verb + CaptionName(name));
  }
}

void TPopupMenus::SetVisible(TPopupMenuKind kind, TMenuEntry entry, bool visible) {
  if (QAction* action = Entry(kind, entry)) {
    action->setVisible(visible);
  }
}

// ------------------------------------------------------------- preparation

void TPopupMenus::OnPopupMenuPopup() {
  constexpr auto k = TPopupMenuKind::OnPopupMenu;
  const QString& x = PopupChar;
  SetCaption(k, TMenuEntry::Whois, QStringLiteral("Whois "), x);
  SetCaption(k, TMenuEntry::Remove, QStringLiteral("Remove "), x);
  SetCaption(k, TMenuEntry::Query, QStringLiteral("Query "), x);
  SetCaption(k, TMenuEntry::Invite, QStringLiteral("Invite "), x);
  SetCaption(k, TMenuEntry::Ignore, QStringLiteral("Ignore "), x);
  SetVisible(k, TMenuEntry::Query, true);
  SetVisible(k, TMenuEntry::Invite, true);
  SetVisible(k, TMenuEntry::Remove, true);
}

void TPopupMenus::OffPopupMenuPopup() {
  constexpr auto k = TPopupMenuKind::OffPopupMenu;
  const QString& x = PopupChar;
  SetCaption(k, TMenuEntry::Whois, QStringLiteral("Whois "), x);
  SetCaption(k, TMenuEntry::Remove, QStringLiteral("Remove "), x);
  SetCaption(k, TMenuEntry::Ignore, QStringLiteral("Ignore "), x);
  SetVisible(k, TMenuEntry::Remove, true);
}

void TPopupMenus::UnPopupMenuPopup() {
  constexpr auto k = TPopupMenuKind::UnPopupMenu;
  const QString& x = PopupChar;
  SetCaption(k, TMenuEntry::Query, QStringLiteral("Query "), x);
  SetCaption(k, TMenuEntry::Invite, QStringLiteral("Invite "), x);
  SetCaption(k, TMenuEntry::Whois, QStringLiteral("Whois "), x);
  SetCaption(k, TMenuEntry::Accept, QStringLiteral("Accept "), x);
  SetCaption(k, TMenuEntry::Remove, QStringLiteral("Remove "), x);
  SetCaption(k, TMenuEntry::Ignore, QStringLiteral("Ignore "), x);
  // The friend list is searched by the name's encoded bytes.
  const int index = Chat.FriendList().IndexOf(EncodeChatBytes(x));
  // Only a buddy who is online can be talked to or invited.
  const bool online = index >= 0 && Chat.FriendList().GetFriend(index).Online;
  SetVisible(k, TMenuEntry::Query, online);
  SetVisible(k, TMenuEntry::Invite, online);
  SetVisible(k, TMenuEntry::Accept, true);
  SetVisible(k, TMenuEntry::Remove, true);
}

void TPopupMenus::IgnorePopupMenuPopup() {
  constexpr auto k = TPopupMenuKind::IgnorePopupMenu;
  const QString& x = PopupChar;
  SetCaption(k, TMenuEntry::UnIgnore, QStringLiteral("UnIgnore "), x);
  // With a name, only UnIgnore shows; with an empty name, only Merge and Export show.
  SetVisible(k, TMenuEntry::UnIgnore, !x.isEmpty());
  SetVisible(k, TMenuEntry::Merge, x.isEmpty());
  SetVisible(k, TMenuEntry::Export, x.isEmpty());
}

void TPopupMenus::PrepareCharMenu(TPopupMenuKind k) {
  const QString& x = PopupChar;
  SetCaption(k, TMenuEntry::Whois, QStringLiteral("Whois "), x);
  SetCaption(k, TMenuEntry::Query, QStringLiteral("Query "), x);
  SetCaption(k, TMenuEntry::Add, QStringLiteral("Add "), x);
  SetCaption(k, TMenuEntry::Accept, QStringLiteral("Accept "), x);
  SetCaption(k, TMenuEntry::Remove, QStringLiteral("Remove "), x);
  SetCaption(k, TMenuEntry::Invite, QStringLiteral("Invite "), x);
  SetCaption(k, TMenuEntry::Ignore, QStringLiteral("Ignore "), x);
  SetVisible(k, TMenuEntry::Query, true);
  SetVisible(k, TMenuEntry::Invite, true);
  // On the user's own name, Query stays visible and Whois and Ignore keep their captions; the
  // entries that act on another character are hidden.
  if (IsOwnName(x)) {
    for (const TMenuEntry e :
         {TMenuEntry::Invite, TMenuEntry::Add, TMenuEntry::Accept, TMenuEntry::Remove}) {
      SetVisible(k, e, false);
    }
    return;
  }
  const int index = Chat.FriendList().IndexOf(EncodeChatBytes(x));
  const bool listed = index >= 0;
  // Example: listed but not accepted hides Add and Remove and shows Accept; not listed shows only
  // Add of the three.
  const bool accepted = listed && Chat.FriendList().GetFriend(index).Accepted;
  SetVisible(k, TMenuEntry::Add, !listed);
  SetVisible(k, TMenuEntry::Remove, listed && accepted);
  SetVisible(k, TMenuEntry::Accept, listed && !accepted);
}

void TPopupMenus::CharPopupMenuPopup() {
  PrepareCharMenu(TPopupMenuKind::CharPopupMenu);
}

void TPopupMenus::PrivCharPopupMenuPopup() {
  constexpr auto k = TPopupMenuKind::PrivCharPopupMenu;
  PrepareCharMenu(k);
  // A member of the user's own private group can be kicked; a member of another one invited.
  const bool ownGroup = IsOwnName(PopupCharGroup);
  SetVisible(k, TMenuEntry::Kick, ownGroup);
  SetVisible(k, TMenuEntry::Invite, !ownGroup);
}

void TPopupMenus::PrepareGroupMenu(TPopupMenuKind k) {
  const QString& g = PopupGroup;
  SetCaption(k, TMenuEntry::Query, QStringLiteral("Query "), g);
  SetCaption(k, TMenuEntry::Mute, QStringLiteral("Mute "), g);
  SetCaption(k, TMenuEntry::Listen, QStringLiteral("Listen to "), g);
  // A group the engine lists takes its muted flag from the engine; otherwise a private node in the
  // tree gives the flag. When neither exists, both Mute and Listen are hidden.
  const int index = Chat.GroupList().IndexOf(EncodeChatBytes(g));
  if (index >= 0) {
    const bool muted = Chat.GroupList().GetGroup(index).Muted;
    SetVisible(k, TMenuEntry::Mute, !muted);
    SetVisible(k, TMenuEntry::Listen, muted);
  } else if (Groups.FindPrivateNode(g) != nullptr) {
    const bool muted = Groups.IsPrivateGroupMuted(g);
    SetVisible(k, TMenuEntry::Mute, !muted);
    SetVisible(k, TMenuEntry::Listen, muted);
  } else {
    SetVisible(k, TMenuEntry::Mute, false);
    SetVisible(k, TMenuEntry::Listen, false);
  }
}

void TPopupMenus::PubPopupMenuPopup() {
  PrepareGroupMenu(TPopupMenuKind::PubPopupMenu);
}

void TPopupMenus::PrivPopupMenuPopup() {
  constexpr auto k = TPopupMenuKind::PrivPopupMenu;
  PrepareGroupMenu(k);
  SetCaption(k, TMenuEntry::Leave, QStringLiteral("Leave "), PopupGroup);
  // Kick all shows only on the private group named after the user.
  SetVisible(k, TMenuEntry::KickAll, IsOwnName(PopupGroup));
}

void TPopupMenus::Prepare(TPopupMenuKind kind) {
  switch (kind) {
  case TPopupMenuKind::OnPopupMenu:
    OnPopupMenuPopup();
    break;
  case TPopupMenuKind::OffPopupMenu:
    OffPopupMenuPopup();
    break;
  case TPopupMenuKind::UnPopupMenu:
    UnPopupMenuPopup();
    break;
  case TPopupMenuKind::IgnorePopupMenu:
    IgnorePopupMenuPopup();
    break;
  case TPopupMenuKind::PubPopupMenu:
    PubPopupMenuPopup();
    break;
  case TPopupMenuKind::PrivPopupMenu:
    PrivPopupMenuPopup();
    break;
  case TPopupMenuKind::CharPopupMenu:
    CharPopupMenuPopup();
    break;
  case TPopupMenuKind::PrivCharPopupMenu:
    PrivCharPopupMenuPopup();
    break;
  }
  // An entry can be chosen exactly when its action can run.
  for (const TEntry& e : Menus[Slot(kind)].Entries) {
    // Copied at each opening, because the shared actions' enabled state can change between
    // openings.
    e.Item->setEnabled(e.Shared->isEnabled());
  }
}

// ---------------------------------------------------------------- opening

void TPopupMenus::Popup(TPopupMenuKind kind, const QPoint& globalPos) {
  Prepare(kind);
  if (ExecMenu) {
    ExecMenu(Menu(kind), globalPos);
  }
}

void TPopupMenus::OpenFromConsole(TPopupMenuKind kind, const QPoint& globalPos) {
  Popup(kind, globalPos);
  // Called after ExecMenu returns.
  if (ConsoleMouseLeave) {
    ConsoleMouseLeave();
  }
}

void TPopupMenus::ShowCharPopup(const QString& charName, const QPoint& globalPos) {
  PopupChar = charName;
  OpenFromConsole(TPopupMenuKind::CharPopupMenu, globalPos);
}

void TPopupMenus::ShowPrivCharPopup(const QString& charName, const QPoint& globalPos) {
  PopupChar = charName;
  OpenFromConsole(TPopupMenuKind::PrivCharPopupMenu, globalPos);
}

void TPopupMenus::ShowPublicPopup(const QString& groupName, const QPoint& globalPos) {
  PopupGroup = groupName;
  OpenFromConsole(TPopupMenuKind::PubPopupMenu, globalPos);
}

void TPopupMenus::ShowPrivatePopup(const QString& groupName, const QPoint& globalPos) {
  PopupGroup = groupName;
  OpenFromConsole(TPopupMenuKind::PrivPopupMenu, globalPos);
}

// ----------------------------------------------------------------- actions

void TPopupMenus::WhoisActionExecute() {
  if (Whois) {
    Whois(PopupChar);
  }
}

void TPopupMenus::QueryCharActionExecute() {
  if (QueryChar) {
    QueryChar(PopupChar);
  }
}

void TPopupMenus::QueryGroupActionExecute() {
  if (Query) {
    Query(PopupGroup);
  }
}

void TPopupMenus::AddFriendActionExecute() {
  // Add and Accept make the same engine call.
  Chat.AddFRiend(EncodeChatBytes(PopupChar), true);
}

void TPopupMenus::AcceptActionExecute() {
  Chat.AddFRiend(EncodeChatBytes(PopupChar), true);
}

void TPopupMenus::RemoveActionExecute() {
  Chat.RemoveFriend(EncodeChatBytes(PopupChar));
}

void TPopupMenus::InviteActionExecute() {
  // An empty name sends no invitation.
  if (PopupChar.isEmpty()) {
    return;
  }
  Chat.PrivateGroupInvite(EncodeChatBytes(PopupChar));
  // The user's own private group is shown from the first invitation on.
  Groups.GetPrivateNode(OwnName());
}

void TPopupMenus::MuteActionExecute() {
  // Public groups the engine knows are muted directly. A private group is muted only when its node
  // exists and it is not muted already.
  if (Chat.GroupList().IndexOf(EncodeChatBytes(PopupGroup)) >= 0) {
    Groups.MuteGroup(PopupGroup);
  } else if (Groups.FindPrivateNode(PopupGroup) != nullptr &&
             !Groups.IsPrivateGroupMuted(PopupGroup)) {
    Groups.MutePrivateGroup(PopupGroup);
  }
}

void TPopupMenus::UnMuteActionExecute() {
  // The same choice as Mute, in reverse: a private group is listened to only when it is muted.
  if (Chat.GroupList().IndexOf(EncodeChatBytes(PopupGroup)) >= 0) {
    Groups.ListenGroup(PopupGroup);
  } else if (Groups.FindPrivateNode(PopupGroup) != nullptr &&
             Groups.IsPrivateGroupMuted(PopupGroup)) {
    Groups.ListenPrivateGroup(PopupGroup);
  }
}

void TPopupMenus::LeavePrivActionExecute() {
  if (!PopupGroup.isEmpty()) {
    Groups.LeavePrivateGroup(PopupGroup);
  }
}

void TPopupMenus::KickCharActionExecute() {
  // Kicking needs the user's own private group node in the tree.
  if (!PopupChar.isEmpty() && Groups.FindPrivateNode(OwnName()) != nullptr) {
    Chat.PrivateGroupKick(EncodeChatBytes(PopupChar));
  }
}

void TPopupMenus::KickAllActionExecute() {
  // Like the single kick, this needs the user's own private group node in the tree.
  if (!PopupGroup.isEmpty() && Groups.FindPrivateNode(OwnName()) != nullptr) {
    Chat.PrivateGroupKickAll();
  }
}

// ------------------------------------------------------------------- wheel

int ConsoleWheelDistance(const QFont& font) {
  // pointSize is -1 for a font sized in pixels; QFontInfo then gives the point size actually used.
  // Example: 10 points gives 3*(10+4)+2 = 44 pixels per notch.
  const int points = font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize();
  return 3 * (points + 4) + 2;
}

void FormMouseWheel(TChatConsole& console, const QPoint& globalPos, int angleDelta,
                    int& remainder) {
  QWidget* client = console.viewport();
  // A turn with the pointer outside the console's viewport, or with zero delta, is ignored and
  // leaves the remainder as it is.
  if (angleDelta == 0 || !client->rect().contains(client->mapFromGlobal(globalPos))) {
    return;
  }
  // A turn in the opposite direction drops the leftover fraction, so the leftover never pulls
  // against the new direction.
  if ((remainder > 0 && angleDelta < 0) || (remainder < 0 && angleDelta > 0)) {
    remainder = 0;
  }
  // Counted in 1/120 pixels, so that no turn is rounded away.
  const long long scaled =
      static_cast<long long>(remainder) +
      static_cast<long long>(angleDelta) * ConsoleWheelDistance(console.Font().Font);
  // Example at 44 pixels per notch: a delta of 50 gives 2200, that is 18 pixels with 40 left over.
  // Division truncates toward zero, so a negative turn leaves a negative remainder.
  const long long pixels = scaled / 120;
  remainder = static_cast<int>(scaled - pixels * 120);
  if (pixels != 0) {
    // Clamped to plus or minus 2^30 so that the pixel count fits in an int.
    console.ScrollBy(static_cast<int>(std::clamp<long long>(pixels, -(1 << 30), 1 << 30)));
  }
}

} // namespace tessra
