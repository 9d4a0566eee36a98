#pragma once

#include "app/NameCompleter.h"

namespace tessra {

class TGroupsTree;
class TRecentNames;
class TVeyraChat;

// Gathers what Tab in the input line completes from: the names the client knows, the most
// recently active first (recent speakers, then buddies online and offline, then the name cache,
// newest first), the slash commands, and the public and private groups.
class TCompletionSource {
public:
  TCompletionSource(const TVeyraChat& chat, const TRecentNames& recent, const TGroupsTree& groups)
      : Chat(chat), Recent(recent), GroupsPanel(groups) {}

  TCompletionCandidates Candidates() const;

private:
  QStringList Names() const;
  QStringList Groups() const;

  const TVeyraChat& Chat;
  const TRecentNames& Recent;
  const TGroupsTree& GroupsPanel;
};

} // namespace tessra
