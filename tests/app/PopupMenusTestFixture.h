/*
 * Stands up the buddy and group panels the way the main window wires them, but without the window.
 * A TChatServer from kPanelsConfig listens on loopback, and an engine logs in there as Alda. Two
 * shown tree views, the popup menus and a presenter whose markup lines go into a list complete the
 * setup. Callbacks on the trees, menus and engine write into plain fixture fields (target kind and
 * name, whois names, opened menus and their visible entries, muted channels), which tests read
 * back. Tests call LogIn first and add TPeer clients for other players. Before a menu opens, they
 * set MenuChoice to pick one of its entries.
 */
#pragma once

// The buddy and group panels as the main window wires them, without the window: a logged-in
// engine against the reference chat server on loopback, both trees, the popup menus, a chat
// presenter writing into a list of lines, and a recorded message target and muted channel list.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMenu>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "app/ChatLogWriter.h"
#include "app/ChatPresenter.h"
#include "app/FriendsTree.h"
#include "app/GroupsTree.h"
#include "app/MainActions.h"
#include "app/PopupMenus.h"
#include "app/PresenterFixture.h"
#include "app/TreeIcons.h"
#include "engine/BigInt.h"
#include "engine/VeyraChat.h"
#include "server/ChatServer.h"
#include "settings/ScriptedPrompt.h"

namespace tessra::testing {

// Alda's four buddies here are the four LogIn waits for. Both groups have "*" as members and
// become the two public groups it waits for.
inline constexpr char kPanelsConfig[] = R"json({
  "maxBytesPerSecond": 0,
  "accounts": [
    {"name": "acct", "password": "pw", "characters": [{"name": "Alda", "id": 102}]},
    {"name": "bob", "password": "pw", "characters": [{"name": "Bob", "id": 201}]},
    {"name": "carl", "password": "pw", "characters": [{"name": "Carl", "id": 301}]}
  ],
  "knownNames": [{"name": "edda", "id": 901}, {"name": "Zed", "id": 902}],
  "groups": [{"id": "0A00000001", "name": "General", "members": ["*"]},
             {"id": "0A00000002", "name": "Trade Shopping 1", "members": ["*"]}],
  "buddies": {"Alda": ["Zed", "Carl", "Bob", "edda"]}
})json";

// Runs the event loop (and the engines' send pacing, driven by hand) until the condition holds.
inline bool PumpUntil(const std::function<bool()>& condition,
                      const std::vector<TVeyraChat*>& engines, int timeoutMs = 10000) {
  QElapsedTimer timer;
  timer.start();
  // A condition that already holds returns true at once, with no pumping.
  while (!condition()) {
    if (timer.elapsed() > timeoutMs) {
      return false;
    }
    for (TVeyraChat* engine : engines) {
      // Only logged-in engines get their timer tick. Each pass then handles events for at most 5
      // ms before checking the condition again.
      if (engine->State() == TChatState::csLoggedIn) {
        engine->TimerEvent();
      }
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// The first-column captions of a node's direct children, in order.
inline QStringList Texts(const QTreeWidgetItem& parent) {
  QStringList texts;
  for (int i = 0; i < parent.childCount(); ++i) {
    texts.append(parent.child(i)->text(0));
  }
  return texts;
}

// The captions of a menu's visible entries, in order.
inline QStringList VisibleEntries(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions()) {
    // Separators and hidden entries are left out, so the list matches what the user would see.
    if (!action->isSeparator() && action->isVisible()) {
      texts.append(action->text());
    }
  }
  return texts;
}

// Another player: a headless client that logs in and records its private group events.
struct TPeer {
  // Each peer has its own dimension record pointing at the fixture server's port. It connects
  // right away and logs in asynchronously. OnLogin sets LoggedIn, which AddPeer waits for.
  TPeer(const std::string& keyHex, quint16 port, const char* user, const char* charName)
      : Local(QStringLiteral("Local"), QString(), port, QStringLiteral("127.0.0.1")) {
    Chat.Dimension = &Local;
    Chat.ServerValueHex = keyHex;
    Chat.UserName = user;
    Chat.Password = "pw";
    const TBytes name = charName;
    // The character name is captured by value because the constructor's arguments are gone by the
    // time the connection completes.
    Chat.OnConnect = [name](TVeyraChat& chat) { chat.Login2(name); };
    Chat.OnLogin = [this](TVeyraChat&) { LoggedIn = true; };
    Chat.OnPrivateGroupInvite = [this](TVeyraChat& chat, const TBytes& group) {
      Invites.push_back(group);
      // Accepting at once turns an invitation from Alda into a join event for her group.
      if (AcceptInvites) {
        chat.PrivateGroupJoin(group);
      }
    };
    Chat.OnPrivateGroupKick = [this](TVeyraChat&, const TBytes& group) { Kicks.push_back(group); };
    Chat.OnPrivateGroupJoin = [this](TVeyraChat&, const TBytes& group, const TBytes& who) {
      Joins.emplace_back(group, who);
    };
    Chat.OnPrivateGroupLeave = [this](TVeyraChat&, const TBytes& group, const TBytes& who) {
      Leaves.emplace_back(group, who);
    };
    Chat.Connect();
  }

  // Declared before Chat, so the engine is destroyed before the dimension it points at.
  TDimensionInfo Local;
  TVeyraChat Chat;
  bool LoggedIn = false;
  bool AcceptInvites = true;
  std::vector<TBytes> Invites;
  std::vector<TBytes> Kicks;
  std::vector<std::pair<TBytes, TBytes>> Joins;
  std::vector<std::pair<TBytes, TBytes>> Leaves;
};

class TPanelsTest : public ::testing::Test {
protected:
  TPanelsTest()
      : Local(QStringLiteral("Local"), QString(), 0, QStringLiteral("127.0.0.1")),
        Actions(&ActionOwner),
        Presenter(
            Recorder.Make(), [this](const QString& markup, bool) { Lines.append(markup); }, Log,
            Groups),
        Friends(FriendsView, Icons, English()), Groups(GroupsView, Icons, Chat, Prompt, English()),
        Menus(Actions, Chat, Friends, Groups) {
    // Port 0 lets the system pick a free port, which StartServer copies into Local.
    StartServer(0);
    for (QTreeWidget* view : {&FriendsView, &GroupsView}) {
      view->resize(240, 320);
      view->show();
    }
    WirePanels();
    WireEngine();
  }

  // Peers are dropped first, and then the own engine is aborted and disconnected, while the server
  // still exists.
  ~TPanelsTest() override {
    Peers.clear();
    Chat.Abort();
    Chat.Disconnect();
  }

  // A fixed English locale keeps captions such as Whois Bob the same on every machine.
  static QLocale English() { return QLocale(QLocale::English, QLocale::UnitedStates); }

  void StartServer(quint16 port) {
    Server = std::make_unique<TChatServer>(ParseServerConfig(QByteArray(kPanelsConfig)),
                                           TBigInt::FromHex("0123456789abcdef0fedcba987654321"));
    // ASSERT inside a void helper only leaves this function. The constructor then goes on with a
    // server that is not listening.
    ASSERT_TRUE(Server->Listen(QHostAddress::LocalHost, port))
        << Server->ErrorString().toStdString();
    Local.SetPort(Server->ServerPort());
    // The engine is given the key the server was built with.
    Chat.ServerValueHex = Server->ServerKeyHex();
  }

  void WirePanels() {
    // The own name is fixed to Alda for the presenter, the group tree and the menus alike. This is
    // what the case-insensitive own-name checks compare against.
    const auto own = [] { return QStringLiteral("Alda"); };
    Presenter.CurrentChar = own;
    Groups.CurrentChar = own;
    Menus.CurrentChar = own;
    Groups.MutedChannels = [this] { return MutedChannels; };
    // Muted channels are kept in memory instead of settings, and Saves counts each write.
    Groups.SaveMutedChannels = [this](const QStringList& channels) {
      MutedChannels = channels;
      ++Saves;
    };
    Groups.AddPrivateLeaveLine = [this](const QString& group, const QString& who) {
      Presenter.AddPrivateLeaveLine(group, who);
    };
    Friends.QueryChar = [this](const QString& name) { SetTarget("Char", name); };
    Menus.QueryChar = Friends.QueryChar;
    Groups.QueryPublic = [this](const QString& name) { SetTarget("Public", name); };
    Groups.QueryPrivate = [this](const QString& name) { SetTarget("Private", name); };
    Menus.Query = [this](const QString& name) { SetTarget("Query", name); };
    Menus.Whois = [this](const QString& name) { Whois.append(name); };
    // A private group counts as the current target only when the target kind is Private, and the
    // name matches in any letter case.
    Groups.IsPrivateTarget = [this](const QString& name) {
      return TargetKind == QLatin1String("Private") &&
             TargetName.compare(name, Qt::CaseInsensitive) == 0;
    };
    Groups.ClearTarget = [this] { SetTarget("None", QString()); };
    Menus.ConsoleMouseLeave = [this] { Opened.append(QStringLiteral("mouse-leave")); };
    // Replaces the real popup: it records the menu's name and its visible captions instead of
    // showing the menu. MenuChoice is moved out and cleared before it runs, so it applies to one
    // menu only, even if the chosen action opens another.
    Menus.ExecMenu = [this](QMenu& menu, const QPoint&) {
      Opened.append(menu.objectName());
      OpenedEntries = VisibleEntries(menu);
      if (MenuChoice) {
        const std::function<void(QMenu&)> choice = std::move(MenuChoice);
        MenuChoice = nullptr;
        choice(menu);
      }
    };
  }

  void WireEngine() {
    Chat.Dimension = &Local;
    Chat.UserName = "acct";
    Chat.Password = "pw";
    Chat.OnConnect = [](TVeyraChat& chat) { chat.Login2("Alda"); };
    Chat.OnLogin = [this](TVeyraChat&) { LoggedIn = true; };
    // A disconnect empties both trees, so a later login rebuilds them from scratch.
    Chat.OnDisconnect = [this](TVeyraChat&) {
      LoggedIn = false;
      Groups.ClearGroupNodes();
      Friends.ClearBuddyNodes();
    };
    Chat.OnFriendAdd = [this](TVeyraChat& s, const TFriendInfo& f) {
      Friends.VeyraChatFriendAdd(s, f);
    };
    Chat.OnFriendRemove = [this](TVeyraChat& s, const TFriendInfo& f) {
      Friends.VeyraChatFriendRemove(s, f);
    };
    Chat.OnFriendStatusChange = [this](TVeyraChat& s, const TFriendInfo& f) {
      Friends.VeyraChatFriendStatusChange(s, f);
    };
    Chat.OnPrivateGroupInvite = [this](TVeyraChat& s, const TBytes& g) {
      Groups.VeyraChatPrivateGroupInvite(s, g);
    };
    Chat.OnGroupListChange = [this](TVeyraChat& s) { Presenter.VeyraChatGroupListChange(s); };
    Chat.OnPrivateGroupMessage = [this](TVeyraChat& s, const TBytes& g, const TBytes& n,
                                        const TBytes& m, const TBlob* b) {
      Presenter.VeyraChatPrivateGroupMessage(s, g, n, m, b);
    };
    Chat.OnPrivateGroupJoin = [this](TVeyraChat& s, const TBytes& g, const TBytes& n) {
      Presenter.VeyraChatPrivateGroupJoin(s, g, n);
    };
    Chat.OnPrivateGroupLeave = [this](TVeyraChat& s, const TBytes& g, const TBytes& n) {
      Presenter.VeyraChatPrivateGroupLeave(s, g, n);
    };
    Chat.OnPrivateGroupKick = [this](TVeyraChat& s, const TBytes& g) {
      Presenter.VeyraChatPrivateGroupKick(s, g);
    };
  }

  void SetTarget(const char* kind, const QString& name) {
    TargetKind = QString::fromLatin1(kind);
    TargetName = name;
  }

  std::vector<TVeyraChat*> Engines() {
    // Peers are included, so their send pacing is ticked while waiting too.
    std::vector<TVeyraChat*> engines{&Chat};
    for (const auto& peer : Peers) {
      engines.push_back(&peer->Chat);
    }
    return engines;
  }
  bool Pump(const std::function<bool()>& condition) { return PumpUntil(condition, Engines()); }

  // Alda logs in; done when her four buddies and both public groups are shown.
  void LogIn() {
    Chat.Connect();
    ASSERT_TRUE(Pump([this] {
      return LoggedIn &&
             Friends.OfflineNode()->childCount() + Friends.OnlineNode()->childCount() +
                     Friends.UnknownNode()->childCount() ==
                 4 &&
             Groups.PublicNode()->childCount() == 2;
    }));
  }

  TPeer& AddPeer(const char* user, const char* charName) {
    // The peer connects to this fixture's server with its key and port.
    Peers.push_back(std::make_unique<TPeer>(Server->ServerKeyHex(), Local.Port, user, charName));
    TPeer& peer = *Peers.back();
    // EXPECT rather than ASSERT, so the reference is returned even if the login timed out.
    EXPECT_TRUE(Pump([&peer] { return peer.LoggedIn; }));
    return peer;
  }

  int CountLines(const QString& fragment) const {
    int n = 0;
    for (const QString& line : Lines) {
      // Counts lines that contain the fragment anywhere, not only whole lines.
      n += line.contains(fragment) ? 1 : 0;
    }
    return n;
  }

  QTreeWidgetItem* PublicGroup(const QString& name) const {
    for (int i = 0; i < Groups.PublicNode()->childCount(); ++i) {
      // An exact, case-sensitive caption match. nullptr when no public group has that caption.
      if (Groups.PublicNode()->child(i)->text(0) == name) {
        return Groups.PublicNode()->child(i);
      }
    }
    return nullptr;
  }
  int ImageOf(const QTreeWidgetItem* node) const {
    // -1 stands for a missing node.
    return node != nullptr ? TTreeIcons::ImageIndex(*node) : -1;
  }
  bool GroupMuted(const char* name) const {
    const int index = Chat.GroupList().IndexOf(name);
    // Looked up by exact name in the engine's group list. A name it does not hold counts as not
    // muted.
    return index >= 0 && Chat.GroupList().GetGroup(index).Muted;
  }

  // Clicks a node of a tree where its picture is drawn, or on its text.
  void ClickIcon(QTreeWidgetItem& node) {
    // Always a left click on the group tree, at the centre of the node's icon.
    const QPoint point = Groups.IconRect(node).center();
    QTest::mouseClick(GroupsView.viewport(), Qt::LeftButton, {}, point);
  }
  void ClickText(QTreeWidget& view, QTreeWidgetItem& node, Qt::MouseButton button) {
    const QRect rect = view.visualItemRect(&node);
    // Four pixels in from the row's right edge, at its vertical centre.
    const QPoint point(rect.right() - 4, rect.center().y());
    QTest::mouseClick(view.viewport(), button, {}, point);
  }

  // Declared first, so the server outlives every engine, tree and peer destroyed after it.
  std::unique_ptr<TChatServer> Server;
  TDimensionInfo Local;
  TScriptedPrompt Prompt;
  TTreeIcons Icons;
  TVeyraChat Chat;
  QObject ActionOwner;
  TMainActions Actions;
  QTreeWidget FriendsView;
  QTreeWidget GroupsView;
  TTransformRecorder Recorder;
  TChatLogWriter Log;
  QStringList Lines;
  TChatPresenter Presenter;
  TFriendsTree Friends;
  TGroupsTree Groups;
  TPopupMenus Menus;
  std::vector<std::unique_ptr<TPeer>> Peers;

  bool LoggedIn = false;
  QStringList MutedChannels;
  int Saves = 0;
  QString TargetKind = QStringLiteral("None");
  QString TargetName;
  QStringList Whois;
  QStringList Opened;
  QStringList OpenedEntries;
  // Set before a menu opens. ExecMenu runs it at most once and then clears it.
  std::function<void(QMenu&)> MenuChoice;
};

// Chooses the entry of an open menu whose caption is given.
inline std::function<void(QMenu&)> Choose(const QString& caption) {
  // Triggers the first visible entry with exactly this caption. If there is none, it records a
  // non-fatal failure naming the menu.
  return [caption](QMenu& menu) {
    for (QAction* action : menu.actions()) {
      if (action->text() == caption && action->isVisible()) {
        action->trigger();
        return;
      }
    }
    ADD_FAILURE() << "no visible entry " << caption.toStdString() << " in "
                  << menu.objectName().toStdString();
  };
}

} // namespace tessra::testing
