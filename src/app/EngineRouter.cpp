#include "app/EngineRouter.h"

#include "app/AwayWiring.h"
#include "app/ChatPresenter.h"
#include "app/ChatWiring.h"
#include "app/ConnectionLifecycle.h"
#include "app/ExceptionHandler.h"
#include "app/FriendsTree.h"
#include "app/GroupsTree.h"
#include "app/MainForm.h"
#include "app/RecentNames.h"
#include "engine/VeyraChat.h"
#include "references/References.h"
#include "settings/IgnoreList.h"
#include "text/ChatTextCodec.h"

namespace tessra {

namespace {

// The reference steps know a private message's sender while its text is converted, and
// forget it afterwards, also when showing the message fails.
class TMessageSenderScope {
public:
  TMessageSenderScope(TReferences& references, const TBytes& sender) : References(references) {
    References.MessageSender = DecodeChatBytes(sender);
  }
  ~TMessageSenderScope() { References.MessageSender.clear(); }
  TMessageSenderScope(const TMessageSenderScope&) = delete;
  TMessageSenderScope& operator=(const TMessageSenderScope&) = delete;

private:
  TReferences& References;
};

// A character who speaks or joins is the first name Tab offers; one the user ignores is not.
void NoteActive(TChatWiring& chatting, TRecentNames& recent, const TBytes& charName) {
  const QString name = DecodeChatBytes(charName);
  if (!chatting.IgnoreList().IsIgnored(name)) {
    recent.Add(name);
  }
}

} // namespace

void TEngineRouter::Attach() {
  AttachConnection();
  AttachMessages();
  AttachBuddies();
  AttachGroups();
}

// The connection's life is the lifecycle's; the away actions follow it (AwayAction is there only
// while logged in), after the lifecycle has done its part.
void TEngineRouter::AttachConnection() {
  TVeyraChat& c = Parts.Chat;
  TConnectionLifecycle& life = *Parts.Lifecycle;
  TAwayWiring& away = *Parts.Away;
  c.OnConnect = [&life](TVeyraChat&) { life.VeyraChatConnect(); };
  c.OnLogin = [&life, &away](TVeyraChat&) {
    life.VeyraChatLogin();
    away.UpdateActions();
  };
  c.OnLoginRestart = [&life](TVeyraChat&) { life.VeyraChatLoginRestart(); };
  c.OnLoginError = [&life](TVeyraChat&, const TBytes& message) {
    life.VeyraChatLoginError(DecodeChatBytes(message));
  };
  c.OnDisconnect = [&life, &away](TVeyraChat&) {
    life.VeyraChatDisconnect();
    away.UpdateActions();
  };
  c.OnError = [&life](TVeyraChat&, int& errorCode) { life.VeyraChatError(errorCode); };
  TMainForm& form = Parts.Form;
  c.OnException = [&form](TVeyraChat&, const std::exception& e) {
    const QString message = QString::fromUtf8(e.what());
    if (TExceptionHandler::IsShown(message)) {
      form.ApplicationEvents1Exception(message);
    }
  };
}

// Before a message is shown, the ids of a loaded ignore list file whose names the engine has
// learnt since are listed, so that the list drops the messages of the characters it names. The
// sender then becomes the most recently active name.
void TEngineRouter::AttachMessages() {
  TVeyraChat& c = Parts.Chat;
  TChatPresenter& p = *Parts.Presenter;
  TChatWiring& chatting = *Parts.Chatting;
  TRecentNames& recent = *Parts.RecentNames;
  c.OnSystemMessage = [&p](TVeyraChat& s, const TBytes& m) { p.VeyraChatSystemMessage(s, m); };
  c.OnOfflinePrivMessage = [&p](TVeyraChat& s, const TBytes& n, const TBytes& m,
                                const TStringsBlob* b) {
    p.VeyraChatOfflinePrivMessage(s, n, m, b);
  };
  c.OnPrivateMessage = [&p, &chatting, &recent](TVeyraChat& s, const TBytes& n, const TBytes& m,
                                                const TBlob* b) {
    const TMessageSenderScope sender(chatting.References(), n);
    chatting.ResolveIgnoredIds();
    NoteActive(chatting, recent, n);
    p.VeyraChatPrivateMessage(s, n, m, b);
  };
  c.OnGroupMessage = [&p, &chatting, &recent](TVeyraChat& s, int g, const TBytes& n,
                                              const TBytes& m, const TBlob* b) {
    chatting.ResolveIgnoredIds();
    NoteActive(chatting, recent, n);
    p.VeyraChatGroupMessage(s, g, n, m, b);
  };
  c.OnPrivateGroupMessage = [&p, &chatting, &recent](TVeyraChat& s, const TBytes& g,
                                                     const TBytes& n, const TBytes& m,
                                                     const TBlob* b) {
    chatting.ResolveIgnoredIds();
    NoteActive(chatting, recent, n);
    p.VeyraChatPrivateGroupMessage(s, g, n, m, b);
  };
}

// The buddy tree first; a buddy's entry may name a character a loaded ignore list file waits
// for, so its id is listed right after.
void TEngineRouter::AttachBuddies() {
  TVeyraChat& c = Parts.Chat;
  TChatWiring& chatting = *Parts.Chatting;
  TFriendsTree& friends = chatting.Friends();
  c.OnFriendAdd = [&friends, &chatting](TVeyraChat& s, const TFriendInfo& f) {
    friends.VeyraChatFriendAdd(s, f);
    chatting.ResolveIgnoredIds();
  };
  c.OnFriendRemove = [&friends](TVeyraChat& s, const TFriendInfo& f) {
    friends.VeyraChatFriendRemove(s, f);
  };
  c.OnFriendStatusChange = [&friends, &chatting](TVeyraChat& s, const TFriendInfo& f) {
    friends.VeyraChatFriendStatusChange(s, f);
    chatting.ResolveIgnoredIds();
  };
}

// The presenter fills the group tree (its group panel) and writes the lines; an invitation is
// the tree's own question.
void TEngineRouter::AttachGroups() {
  TVeyraChat& c = Parts.Chat;
  TChatPresenter& p = *Parts.Presenter;
  TChatWiring& chatting = *Parts.Chatting;
  TGroupsTree& groups = chatting.Groups();
  TRecentNames& recent = *Parts.RecentNames;
  c.OnGroupListChange = [&p](TVeyraChat& s) { p.VeyraChatGroupListChange(s); };
  // A member of a private group the user is in is a name Tab offers.
  c.OnPrivateGroupJoin = [&p, &chatting, &recent](TVeyraChat& s, const TBytes& g, const TBytes& n) {
    NoteActive(chatting, recent, n);
    p.VeyraChatPrivateGroupJoin(s, g, n);
  };
  c.OnPrivateGroupLeave = [&p](TVeyraChat& s, const TBytes& g, const TBytes& n) {
    p.VeyraChatPrivateGroupLeave(s, g, n);
  };
  c.OnPrivateGroupKick = [&p](TVeyraChat& s, const TBytes& g) {
    p.VeyraChatPrivateGroupKick(s, g);
  };
  c.OnPrivateGroupInvite = [&groups](TVeyraChat& s, const TBytes& g) {
    groups.VeyraChatPrivateGroupInvite(s, g);
  };
}

void TEngineRouter::Detach() {
  TVeyraChat& c = Parts.Chat;
  c.OnConnect = nullptr;
  c.OnLogin = nullptr;
  c.OnLoginRestart = nullptr;
  c.OnLoginError = nullptr;
  c.OnDisconnect = nullptr;
  c.OnError = nullptr;
  c.OnException = nullptr;
  c.OnSystemMessage = nullptr;
  c.OnOfflinePrivMessage = nullptr;
  c.OnPrivateMessage = nullptr;
  c.OnGroupMessage = nullptr;
  c.OnPrivateGroupMessage = nullptr;
  c.OnFriendAdd = nullptr;
  c.OnFriendRemove = nullptr;
  c.OnFriendStatusChange = nullptr;
  c.OnGroupListChange = nullptr;
  c.OnPrivateGroupJoin = nullptr;
  c.OnPrivateGroupLeave = nullptr;
  c.OnPrivateGroupKick = nullptr;
  c.OnPrivateGroupInvite = nullptr;
}

} // namespace tessra
