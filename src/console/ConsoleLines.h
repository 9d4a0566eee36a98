#pragma once

#include <memory>

#include "console/MessageNode.h"

namespace tessra {

// The lines of a console, owned, in a doubly linked list: Newest is the head, and following
// Older from it reaches Oldest.
class TConsoleLines {
public:
  TConsoleLines() = default;
  TConsoleLines(const TConsoleLines&) = delete;
  TConsoleLines& operator=(const TConsoleLines&) = delete;
  ~TConsoleLines();

  TMessageNode* Newest() const { return Head; }
  TMessageNode* Oldest() const { return Tail; }
  int Count() const { return Size; }

  // Takes `line` in as the newest line, or directly newer than `after`.
  TMessageNode* Insert(std::unique_ptr<TMessageNode> line, TMessageNode* after);
  // Unlinks and frees `line`.
  void Remove(TMessageNode* line);

private:
  TMessageNode* Head = nullptr;
  TMessageNode* Tail = nullptr;
  int Size = 0;
};

} // namespace tessra
