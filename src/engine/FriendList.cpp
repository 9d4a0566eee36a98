/*
 * Keeps buddies in a vector in insertion order, plus a hash from folded name to entry. Each entry
 * carries a rising Order number. A lookup goes through the hash to the entry, then finds its
 * current index by a binary search on Order, which stays correct after removals shift the vector.
 * Add and Remove call the engine's buddy handlers only after the list has changed.
 */
#include "engine/FriendList.h"

#include <algorithm>

#include "common/Trace.h"
#include "engine/BytesText.h"
#include "engine/ListIndexError.h"
#include "engine/NameList.h"
#include "engine/VeyraChat.h"

namespace tessra {

const TFriendInfo& TFriendList::GetFriend(int index) const {
  CheckListIndex(index, Count());
  const TFriendInfo& info = *Items[static_cast<size_t>(index)]->Info;
  if (EngineTracing()) {
    TraceEngine(QStringLiteral("FriendList.GetFriend ") + Quoted(index) + QLatin1Char(' ') +
                QuotedUtf8(info.Name));
  }
  return info;
}

int TFriendList::Find(const TBytes& name) const {
  // Folding makes "ALIRA" find "Alira".
  const auto it = ByName.find(FoldedText(name));
  if (it == ByName.end()) {
    return -1;
  }
  const uint64_t order = it->second->Order;
  // Appends only raise Order and erasing keeps the order, so the vector stays sorted. With Orders
  // 0, 2, 5, searching for 5 gives index 2.
  const auto at = std::lower_bound(
      Items.begin(), Items.end(), order,
      [](const std::unique_ptr<TEntry>& entry, uint64_t value) { return entry->Order < value; });
  return static_cast<int>(at - Items.begin());
}

void TFriendList::Clear() {
  Items.clear();
  ByName.clear();
}

int TFriendList::IndexOf(const TBytes& name) const {
  const int i = Find(name);
  if (EngineTracing()) {
    TraceEngine(QStringLiteral("FriendList.IndexOf ") + QuotedUtf8(name) + QLatin1Char(' ') +
                Quoted(i));
  }
  return i;
}

void TFriendList::Add(const TBytes& name, bool online, bool accepted) {
  const int i = Find(name);
  // Re-adding replaces only Info. The entry keeps its Key, Order and position.
  auto entry = std::make_unique<TFriendInfo>(TFriendInfo{name, online, accepted});
  if (i < 0) {
    // Order numbers are never reused, not even after a removal.
    Items.push_back(std::make_unique<TEntry>(TEntry{name, std::move(entry), NextOrder++}));
    // The pointer stays valid while the vector grows, because only the unique_ptrs move.
    ByName.emplace(FoldedText(name), Items.back().get());
    if (EngineTracing()) {
      TraceEngine(QStringLiteral("FriendList.Add adding new ") + QuotedUtf8(name) +
                  QLatin1Char(' ') + Quoted(Count() - 1));
    }
    if (Engine.OnFriendAdd) {
      // Copy: a handler may change the list while it runs.
      const TFriendInfo info = *Items.back()->Info;
      Engine.OnFriendAdd(Engine, info);
    }
  } else {
    // A name already present raises a status change, not an add.
    Items[static_cast<size_t>(i)]->Info = std::move(entry);
    if (EngineTracing()) {
      TraceEngine(QStringLiteral("FriendList.Add re-adding ") + QuotedUtf8(name));
    }
    if (Engine.OnFriendStatusChange) {
      const TFriendInfo info = *Items[static_cast<size_t>(i)]->Info;
      Engine.OnFriendStatusChange(Engine, info);
    }
  }
}

void TFriendList::Remove(const TBytes& name) {
  const int i = Find(name);
  if (EngineTracing()) {
    TraceEngine(QStringLiteral("FriendList.Remove ") + QuotedUtf8(name) + QLatin1Char(' ') +
                Quoted(i));
  }
  if (i < 0) {
    return;
  }
  // The info is taken out before the erase, so the handler sees the removed buddy while the list
  // no longer holds it.
  std::unique_ptr<TFriendInfo> removed = std::move(Items[static_cast<size_t>(i)]->Info);
  // The key is folded the same way as in Find, so the right hash entry goes.
  ByName.erase(FoldedText(Items[static_cast<size_t>(i)]->Key));
  Items.erase(Items.begin() + i);
  if (Engine.OnFriendRemove) {
    Engine.OnFriendRemove(Engine, *removed);
  }
}

} // namespace tessra
