/*
 * Three-way merge of the in-memory registry tree into the tree read back from the file. Changed
 * walks now and loaded in parallel and reports the first difference. Apply repeats that walk,
 * copies each difference onto disk, and recurses only into keys that changed. A value that is
 * missing from loaded is judged against the defaults this process was handed for it (Seen).
 * Whatever differs only between loaded and disk is left alone.
 */
#include "settings/RegistryMerge.h"

namespace tessra {

QString ChildPath(const QString& path, const QString& name) {
  // The root has the empty path, so its children's paths are their bare names, e.g. "Logins", then
  // "Logins\bob".
  return path.isEmpty() ? name : path + QLatin1Char('\\') + name;
}

QString SeenName(const QString& keyPath, const QString& name) {
  // Folded to one case because key and value names match without regard to case, so "Port" and
  // "PORT" file under the same entry.
  return (keyPath + QLatin1Char('\\') + name).toCaseFolded();
}

bool TRegistryMerge::Changed(const TRegistryNode& now, const TRegistryNode* loaded,
                             const QString& path) const {
  if (loaded == nullptr) {
    // A key that was missing at load time and exists now was made by this process.
    return true;
  }
  for (const TRegistryValue& value : now.Values) {
    if (ValueChanged(value, loaded, path)) {
      return true;
    }
  }
  // A value that was present at load time and is gone now was deleted by this process.
  for (const TRegistryValue& value : loaded->Values) {
    if (now.FindValue(value.Name) == nullptr) {
      return true;
    }
  }
  for (const auto& key : now.Keys) {
    if (Changed(*key, loaded->FindKey(key->Name).get(), ChildPath(path, key->Name))) {
      return true;
    }
  }
  // Same rule for sub-keys: one that was loaded but is gone now counts as a deletion.
  for (const auto& key : loaded->Keys) {
    if (!now.FindKey(key->Name)) {
      return true;
    }
  }
  return false;
}

void TRegistryMerge::Apply(const TRegistryNode& now, const TRegistryNode* loaded,
                           TRegistryNode& disk, const QString& path) const {
  // Only changed values are copied. A value that is the same as at load time keeps whatever
  // another process has written to disk since.
  for (const TRegistryValue& value : now.Values) {
    if (ValueChanged(value, loaded, path)) {
      TRegistryValue& slot = disk.ValueSlot(value.Name);
      slot.Type = value.Type;
      slot.Dword = value.Dword;
      slot.Text = value.Text;
    }
  }
  // With loaded null the key is new, so nothing in it can have been deleted since load.
  if (loaded != nullptr) {
    for (const TRegistryValue& value : loaded->Values) {
      if (now.FindValue(value.Name) == nullptr) {
        disk.RemoveValue(value.Name);
      }
    }
  }
  for (const auto& key : now.Keys) {
    const QString keyPath = ChildPath(path, key->Name);
    const TRegistryNode* loadedKey = loaded != nullptr ? loaded->FindKey(key->Name).get() : nullptr;
    // An untouched key is not made again when another process has deleted it meanwhile.
    if (loadedKey != nullptr && !Changed(*key, loadedKey, keyPath)) {
      continue;
    }
    // KeySlot creates the key on disk when it is missing there, e.g. because this process made it.
    Apply(*key, loadedKey, *disk.KeySlot(key->Name), keyPath);
  }
  if (loaded != nullptr) {
    for (const auto& key : loaded->Keys) {
      if (!now.FindKey(key->Name)) {
        disk.RemoveKey(key->Name);
      }
    }
  }
}

bool TRegistryMerge::ValueChanged(const TRegistryValue& value, const TRegistryNode* loaded,
                                  const QString& path) const {
  // A value present at load time is changed only if its type or content differs from the loaded
  // one.
  const TRegistryValue* before = loaded != nullptr ? loaded->FindValue(value.Name) : nullptr;
  if (before != nullptr) {
    return !SameValue(*before, value);
  }
  const auto seen = Seen.find(SeenName(path, value.Name));
  // Missing at load time: it is a change unless it equals the default handed out when it was read.
  // For example, reading a missing Port with default 80 and writing back 80 is no change, but
  // writing back 81 is.
  return seen == Seen.end() || !SameValue(seen->second, value);
}

} // namespace tessra
