/*
 * Owns lines in a doubly linked list, with Head the newest and Tail the oldest. Insert takes
 * ownership by releasing the pointer, and Remove unlinks a line and deletes it. The destructor
 * removes from the head until the list is empty.
 */
#include "console/ConsoleLines.h"

namespace tessra {

TConsoleLines::~TConsoleLines() {
  while (Head != nullptr) {
    Remove(Head);
  }
}

TMessageNode* TConsoleLines::Insert(std::unique_ptr<TMessageNode> owned, TMessageNode* after) {
  TMessageNode* line = owned.release();
  ++Size;
  if (after == nullptr) {
    line->Older = Head;
    line->Newer = nullptr;
    if (Head != nullptr) {
      Head->Newer = line;
    }
    Head = line;
    if (Tail == nullptr) {
      Tail = line;
    }
    return line;
  }
  line->Older = after;
  line->Newer = after->Newer;
  if (after->Newer != nullptr) {
    after->Newer->Older = line;
  } else {
    // Inserting after the newest line makes the new line the head.
    Head = line;
  }
  after->Newer = line;
  return line;
}

void TConsoleLines::Remove(TMessageNode* line) {
  if (line->Newer != nullptr) {
    line->Newer->Older = line->Older;
  } else {
    Head = line->Older;
  }
  if (line->Older != nullptr) {
    line->Older->Newer = line->Newer;
  } else {
    Tail = line->Newer;
  }
  --Size;
  std::unique_ptr<TMessageNode> freed(line);
}

} // namespace tessra
