/*
 * Keeps groups in a vector of (id text, info) pairs, with a map from id text to index and a map
 * from name to a set of indices, since groups may share a name. No single entry is ever removed,
 * so indices stay valid until Clear. Add records each touched index once in Changed, guarded by
 * ChangePending. TakeChanges hands those indices out sorted and resets the guards.
 */
#include "engine/GroupList.h"

#include <algorithm>

#include "common/Trace.h"
#include "engine/BytesText.h"
#include "engine/ListIndexError.h"
#include "engine/VeyraChat.h"
#include "engine/VeyraChatPacket.h"

namespace tessra {

namespace {

// A character that is not a hex digit counts as 0 instead of failing.
int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return 0;
}
} // namespace

TBytes TGroupList::GIDToStr(const TGroupId& groupId) {
  TBytes text = GroupIdToText(groupId);
  if (EngineTracing()) {
    TraceEngine(QStringLiteral("GroupList.GIDToStr ") + QuotedUtf8(text));
  }
  return text;
}

const TGroupInfo& TGroupList::GetGroup(int index) const {
  CheckListIndex(index, Count());
  const TGroupInfo& info = *Items[static_cast<size_t>(index)].second;
  if (EngineTracing()) {
    TraceEngine(QStringLiteral("GroupList.GetGroup ") + Quoted(index) + QLatin1Char(' ') +
                QuotedUtf8(info.Name));
  }
  return info;
}

TGroupId TGroupList::GetGID(int index) const {
  CheckListIndex(index, Count());
  const TBytes& key = Items[static_cast<size_t>(index)].first;
  TGroupId id{};
  // Reads two hex digits per byte and stops at the end of the id or of the text, whichever comes
  // first. "0A" gives 10, and bytes left unread stay 0.
  for (size_t i = 0; i < id.size() && 2 * i + 1 < key.size(); ++i) {
    id[i] = static_cast<uint8_t>(HexValue(key[2 * i]) * 16 + HexValue(key[2 * i + 1]));
  }
  if (EngineTracing()) {
    TraceEngine(QStringLiteral("GroupList.GetGID ") + Quoted(index) + QLatin1Char(' ') +
                QuotedUtf8(key));
  }
  return id;
}

int TGroupList::GetIndex(const TGroupId& groupId) const {
  const auto it = ByKey.find(GroupIdToText(groupId));
  const int found = it == ByKey.end() ? -1 : it->second;
  if (EngineTracing()) {
    TraceEngine(QStringLiteral("GroupList.GetIndex ") + Quoted(found));
  }
  return found;
}

int TGroupList::IndexOf(const TBytes& name) const {
  if (const auto it = ByName.find(name); it != ByName.end()) {
    // When several groups share the name, this gives the first index in that name's set. Only a
    // miss is traced.
    return *it->second.begin();
  }
  if (EngineTracing()) {
    TraceEngine(QStringLiteral("GroupList.IndexOf ") + QuotedUtf8(name) +
                QStringLiteral(" not found"));
  }
  return -1;
}

void TGroupList::Add(const TGroupId& groupId, const TBytes& name, uint32_t flags) {
  const TBytes key = GIDToStr(groupId);
  auto entry = std::make_unique<TGroupInfo>(
      TGroupInfo{name, flags, (flags & 0x00010000u) != 0 && (flags & 0x01000000u) != 0});
  const auto known = ByKey.find(key);
  int index = known == ByKey.end() ? -1 : known->second;
  if (index >= 0) {
    auto& held = Items[static_cast<size_t>(index)].second;
    // On a rename the index moves to the new name's set. An emptied set is erased, so the old name
    // then gives -1.
    if (held->Name != name) {
      const auto old = ByName.find(held->Name);
      old->second.erase(index);
      if (old->second.empty()) {
        ByName.erase(old);
      }
      ByName[name].insert(index);
    }
    // The info is replaced in place; the index and id text stay the same.
    held = std::move(entry);
    if (EngineTracing()) {
      TraceEngine(QStringLiteral("GroupList.Add re-adding ") + QuotedUtf8(name) + QLatin1Char(' ') +
                  Quoted(index));
    }
  } else {
    // Count() taken before the append is the new entry's index.
    index = Count();
    Items.emplace_back(key, std::move(entry));
    ByKey.emplace(key, index);
    ByName[name].insert(index);
    // ChangePending runs parallel to Items, one flag per index.
    ChangePending.push_back(false);
    if (EngineTracing()) {
      TraceEngine(QStringLiteral("GroupList.Add adding new ") + QuotedUtf8(name) +
                  QLatin1Char(' ') + Quoted(index));
    }
  }
  // An index enters Changed only once until TakeChanges, however often it is added.
  if (!ChangePending[static_cast<size_t>(index)]) {
    ChangePending[static_cast<size_t>(index)] = true;
    Changed.push_back(index);
  }
  // The handler runs after the maps are updated, for new and re-added groups alike.
  if (Engine.OnGroupListChange) {
    Engine.OnGroupListChange(Engine);
  }
}

void TGroupList::Clear() {
  // Clear also drops changes not yet taken.
  Items.clear();
  ByKey.clear();
  ByName.clear();
  Changed.clear();
  ChangePending.clear();
}

std::vector<int> TGroupList::TakeChanges() {
  std::vector<int> changes;
  // The swap leaves Changed empty. Indices come out ascending: recorded as 3 then 0, they return
  // as 0, 3.
  changes.swap(Changed);
  for (const int index : changes) {
    ChangePending[static_cast<size_t>(index)] = false;
  }
  std::sort(changes.begin(), changes.end());
  return changes;
}

} // namespace tessra
