/*
 * Builds a character tree from the emoticon table and searches it. Nodes live in one vector linked
 * by index, with node 0 as the root, so a Find result of 0 means no child. Each node keeps the
 * lowest table index whose code ends there. Match walks from text[i] as far as the tree allows and
 * keeps the lowest index seen.
 */
#include "text/EmoticonCodeTree.h"

namespace tessra {

TEmoticonCodeTree::TEmoticonCodeTree(std::span<const TEmoticonCode> table) {
  Nodes.emplace_back();
  for (std::size_t index = 0; index < table.size(); ++index) {
    const char* code = table[index].Code;
    if (*code == 0) {
      continue;
    }
    FirstCharacters.set(static_cast<unsigned char>(*code) & 0x7F);
    std::size_t node = 0;
    for (const char* c = code; *c != 0; ++c) {
      node = Child(node, static_cast<unsigned char>(*c));
    }
    if (Nodes[node].Entry < 0) {
      Nodes[node].Entry = static_cast<int>(index);
    }
  }
}

int TEmoticonCodeTree::Match(QStringView text, qsizetype i, qsizetype& length) const {
  int best = -1;
  std::size_t node = 0;
  for (qsizetype k = i; k < text.size(); ++k) {
    node = Find(node, text[k].unicode());
    if (node == 0) {
      break;
    }
    const int entry = Nodes[node].Entry;
    // Lowest index wins, not longest code: for ":Oo" the ":O" entry (55) beats ":Oo" (64), giving
    // length 2.
    if (entry >= 0 && (best < 0 || entry < best)) {
      best = entry;
      length = k + 1 - i;
    }
  }
  return best;
}

std::size_t TEmoticonCodeTree::Find(std::size_t node, char16_t c) const {
  for (const auto& [character, child] : Nodes[node].Children) {
    if (character == c) {
      return child;
    }
  }
  return 0;
}

std::size_t TEmoticonCodeTree::Child(std::size_t node, char16_t c) {
  if (const std::size_t found = Find(node, c); found != 0) {
    return found;
  }
  Nodes.emplace_back();
  // Children hold indices because emplace_back may move every node.
  Nodes[node].Children.emplace_back(c, Nodes.size() - 1);
  return Nodes.size() - 1;
}

} // namespace tessra
