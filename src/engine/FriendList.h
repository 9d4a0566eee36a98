#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/Bytes.h"

namespace tessra {

class TVeyraChat;

struct TFriendInfo {
  TBytes Name;
  bool Online = false;
  bool Accepted = false;
};

// The buddy list: at most one entry per name, names compared without case.
// Adding and removing raise the engine's buddy events. Names are found through
// an index, so a buddy packet costs the same however long the list is.
class TFriendList {
public:
  explicit TFriendList(TVeyraChat& engine) : Engine(engine) {}

  const TFriendInfo& GetFriend(int index) const;
  int Count() const { return static_cast<int>(Items.size()); }
  int IndexOf(const TBytes& name) const;
  void Add(const TBytes& name, bool online, bool accepted);
  void Remove(const TBytes& name);
  void Clear();

private:
  struct TEntry {
    // Keeps the letters of the first insertion.
    TBytes Key;
    std::unique_ptr<TFriendInfo> Info;
    // Grows with every insertion, so the list is in order of it and an
    // entry's index is found by a binary search.
    uint64_t Order = 0;
  };

  int Find(const TBytes& name) const;

  TVeyraChat& Engine;
  std::vector<std::unique_ptr<TEntry>> Items;
  std::unordered_map<TBytes, TEntry*> ByName;
  uint64_t NextOrder = 0;
};

} // namespace tessra
