#pragma once

#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Bytes.h"

class QEventLoop;

namespace tessra {

class TVeyraChat;

// The cache of character names and ids. Names are compared without case;
// one name may be held under several ids (the first match wins), while an id
// holds one name, the one announced last. Every look-up goes through an index,
// so a packet costs the same however many names the server has announced.
class TNameList {
public:
  explicit TNameList(TVeyraChat& engine) : Engine(engine) {}

  // The id of a name. When the name is not cached, asks the server at once
  // and waits in a nested event loop for the answer; the wait ends with -1
  // when the connection is lost or the program is closing. The server answers
  // a lookup of an unknown name with id -1.
  int32_t GetID(const TBytes& name);
  // The name of the first entry with that id, or empty.
  TBytes GetName(int32_t id) const;
  void Add(const TBytes& name, int32_t id);
  void Clear();
  int Count() const { return static_cast<int>(Items.size()); }
  int IndexOf(const TBytes& name) const;
  // The name and id of the entry at that index, in the order the names were learnt.
  const std::pair<TBytes, int32_t>& At(int index) const {
    return Items.at(static_cast<std::size_t>(index));
  }

  // Why a name wait ended (the exit code of its nested loop); 0 means the loop was ended from
  // outside (the application is quitting). Only kNameArrived lets a wait look again.
  static constexpr int kNameArrived = 1;
  static constexpr int kNamesCleared = 2;  // the connection is gone: nobody will answer
  static constexpr int kEngineAborted = 3; // the host is closing or the engine is destroyed
  // Ends every wait in progress (the engine calls it when the connection is
  // gone or the host is closing).
  void WakeWaiters(int reason);

private:
  void IndexName(const TBytes& name, int index);
  void UnindexName(const TBytes& name, int index);

  TVeyraChat& Engine;
  std::vector<std::pair<TBytes, int32_t>> Items;
  // Entries by name without case; the smallest index is the first match.
  std::unordered_map<TBytes, std::set<int>> ByName;
  // An id other than -1 names one entry (a second announcement renames it).
  std::unordered_map<int32_t, int> ById;
  // Names the server does not know share the id -1 and stay apart by name.
  std::unordered_map<TBytes, int> Unknown;
  int FirstUnknown = -1;
  std::vector<QEventLoop*> Waiters;
};

// ASCII letter case is ignored; other bytes compare as they are.
bool SameTextIgnoringCase(const TBytes& a, const TBytes& b);
// The text with ASCII letters in lower case: equal exactly when
// SameTextIgnoringCase holds, so it keys the lists' indexes.
TBytes FoldedText(const TBytes& text);

} // namespace tessra
