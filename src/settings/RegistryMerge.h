#pragma once

#include <map>

#include <QString>

#include "settings/RegistryTree.h"

namespace tessra {

// Values this process read while they were missing, with the default it was given, by
// SeenName. Writing that default back at the end is no change: the window saves every setting
// it holds, and a default must not undo what another process chose.
using TSeenDefaults = std::map<QString, TRegistryValue>;

// The path of a sub-key, from its parent's path ("" for the root) and its name.
QString ChildPath(const QString& path, const QString& name);
// The case-folded "key path\value name" a seen default is filed under.
QString SeenName(const QString& keyPath, const QString& name);

// Merging this process's changes into the file as another process may have left it. A change
// is a difference between the tree as loaded (or as last saved) and the tree now: a value
// written with another content, a value or key deleted, a key made. Everything else on disk is
// left as it is, so two processes lose nothing of each other's.
class TRegistryMerge {
public:
  explicit TRegistryMerge(const TSeenDefaults& seen) : Seen(seen) {}

  // Whether now differs from loaded anywhere at or below this key (path names it). A key that
  // was not there when loaded (loaded null) is a change.
  bool Changed(const TRegistryNode& now, const TRegistryNode* loaded, const QString& path) const;
  // Puts the changes between loaded and now onto disk: changed values written, values and keys
  // gone from now removed, keys made in now added. The rest of disk stays as it is.
  void Apply(const TRegistryNode& now, const TRegistryNode* loaded, TRegistryNode& disk,
             const QString& path) const;

private:
  bool ValueChanged(const TRegistryValue& value, const TRegistryNode* loaded,
                    const QString& path) const;

  const TSeenDefaults& Seen;
};

} // namespace tessra
