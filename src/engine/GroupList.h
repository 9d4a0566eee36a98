#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Bytes.h"
#include "engine/PacketParam.h"

namespace tessra {

class TVeyraChat;

// The flags value the engine sends to mute a group; a group is muted when
// both of its bits are set.
inline constexpr uint32_t kGroupMuteFlags = 0x01010000;

struct TGroupInfo {
  TBytes Name;
  uint32_t Flags = 0;
  bool Muted = false;
};

// The chat groups of the character, keyed by the group id's text form. Ids and
// names are found through indexes, so a group packet costs the same however
// many groups the server has announced.
class TGroupList {
public:
  explicit TGroupList(TVeyraChat& engine) : Engine(engine) {}

  static TBytes GIDToStr(const TGroupId& groupId);
  const TGroupInfo& GetGroup(int index) const;
  int Count() const { return static_cast<int>(Items.size()); }
  // The group id rebuilt from the entry's key.
  TGroupId GetGID(int index) const;
  int GetIndex(const TGroupId& groupId) const;
  // Exact, case-sensitive comparison of the group's name.
  int IndexOf(const TBytes& name) const;
  void Add(const TGroupId& groupId, const TBytes& name, uint32_t flags);
  void Clear();

  // The indexes of the entries added or replaced since the last call, in list
  // order, each once. The change event says only that something changed; this
  // lets its handler look at those entries alone instead of at every group.
  std::vector<int> TakeChanges();

private:
  TVeyraChat& Engine;
  std::vector<std::pair<TBytes, std::unique_ptr<TGroupInfo>>> Items;
  std::unordered_map<TBytes, int> ByKey;
  // Entries by exact name; the smallest index is the first match.
  std::unordered_map<TBytes, std::set<int>> ByName;
  std::vector<int> Changed;
  std::vector<bool> ChangePending;
};

} // namespace tessra
