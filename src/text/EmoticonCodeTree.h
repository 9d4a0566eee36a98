#pragma once

#include <bitset>
#include <span>
#include <utility>
#include <vector>

#include <QStringView>

#include "text/Emoticons.h"

namespace tessra {

// The emoticon codes as a tree of their characters, so that one scan over a text finds every
// code. Where several codes start at the same place, the one earliest in the table wins (":O"
// before ":Oo"), as it would if each code were replaced in a pass of its own in table order. For
// the emoticon table that is the whole rule: a code starts with ":", "=", ";" or "8", none of
// these comes later in any code, so codes found at different places never overlap.
class TEmoticonCodeTree {
public:
  explicit TEmoticonCodeTree(std::span<const TEmoticonCode> table);

  // Whether a code may start with `c`: the quick test before Match.
  bool MayStart(QChar c) const { return c.unicode() < 128 && FirstCharacters.test(c.unicode()); }
  // The index of the table entry that wins at text[i], or -1; `length` gets that code's length.
  int Match(QStringView text, qsizetype i, qsizetype& length) const;

private:
  struct TNode {
    std::vector<std::pair<char16_t, std::size_t>> Children;
    int Entry = -1; // the earliest table entry whose code ends here
  };

  // The child of `node` for `c`, 0 for none (the root is nobody's child).
  std::size_t Find(std::size_t node, char16_t c) const;
  std::size_t Child(std::size_t node, char16_t c);

  std::vector<TNode> Nodes;
  std::bitset<128> FirstCharacters;
};

} // namespace tessra
