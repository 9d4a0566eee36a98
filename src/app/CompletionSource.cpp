/*
 * Builds the lists that Tab completion in the input line draws on. Names joins the recent names,
 * then online buddies, then offline buddies, then the name cache read from its last entry back to
 * its first. Groups joins the engine's public group names with the children of the groups panel's
 * private node. Candidates adds the command names and the commands whose argument is a group or a
 * name or group.
 */
#include "app/CompletionSource.h"

#include <QTreeWidgetItem>

#include "app/CommandProcessor.h"
#include "app/GroupsTree.h"
#include "app/RecentNames.h"
#include "engine/VeyraChat.h"
#include "text/ChatTextCodec.h"

namespace tessra {

namespace {

// The completer drops later copies of a name, so the lists are simply joined in order.
void AddBuddies(const TFriendList& friends, bool online, QStringList& names) {
  for (int i = 0; i < friends.Count(); ++i) {
    const TFriendInfo& buddy = friends.GetFriend(i);
    if (buddy.Online == online) {
      names.append(DecodeChatBytes(buddy.Name));
    }
  }
}

} // namespace

TCompletionCandidates TCompletionSource::Candidates() const {
  TCompletionCandidates candidates;
  candidates.Names = Names();
  candidates.Commands = TCommandProcessor::CommandNames();
  candidates.Groups = Groups();
  candidates.GroupCommands = TCommandProcessor::CommandsTaking(TCommandProcessor::TArgument::Group);
  candidates.NameOrGroupCommands =
      TCommandProcessor::CommandsTaking(TCommandProcessor::TArgument::NameOrGroup);
  return candidates;
}

QStringList TCompletionSource::Names() const {
  QStringList names = Recent.Names();
  // Two passes over the same list put every online buddy before any offline one, whatever their
  // order in the list.
  AddBuddies(Chat.FriendList(), true, names);
  AddBuddies(Chat.FriendList(), false, names);
  const TNameList& cache = Chat.NameList();
  for (int i = cache.Count() - 1; i >= 0; --i) {
    // Names the server said it does not know share the id -1: no character to complete to.
    const auto& [name, id] = cache.At(i);
    if (id != -1) {
      names.append(DecodeChatBytes(name));
    }
  }
  return names;
}

QStringList TCompletionSource::Groups() const {
  QStringList groups;
  const TGroupList& list = Chat.GroupList();
  for (int i = 0; i < list.Count(); ++i) {
    groups.append(DecodeChatBytes(list.GetGroup(i).Name));
  }
  const QTreeWidgetItem* privateGroups = GroupsPanel.PrivateNode();
  // With no private node the loop runs zero times, and only the public groups are returned.
  for (int i = 0; privateGroups != nullptr && i < privateGroups->childCount(); ++i) {
    groups.append(privateGroups->child(i)->text(0));
  }
  return groups;
}

} // namespace tessra
