#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "settings/RegistryKey.h"

namespace tessra {

// One value of the file store's tree.
struct TRegistryValue {
  QString Name;
  TRegistryValueType Type = TRegistryValueType::None;
  uint32_t Dword = 0;
  QString Text;
};

// One key of the file store's tree: its values and sub-keys, names matched without regard to
// letter case, sub-keys in creation order.
struct TRegistryNode {
  QString Name;
  std::vector<TRegistryValue> Values;
  std::vector<std::shared_ptr<TRegistryNode>> Keys;
  // Set on a key deleted while still open: it keeps no more writes.
  bool Deleted = false;

  const TRegistryValue* FindValue(const QString& name) const;
  // The value of that name, made (with no type) when missing.
  TRegistryValue& ValueSlot(const QString& name);
  std::shared_ptr<TRegistryNode> FindKey(const QString& name) const;
  // The sub-key of that name, made as the last one when missing.
  std::shared_ptr<TRegistryNode> KeySlot(const QString& name);
  void RemoveValue(const QString& name);
  void RemoveKey(const QString& name);
};

// Same type and same content.
bool SameValue(const TRegistryValue& a, const TRegistryValue& b);
// A copy sharing nothing with the original.
std::shared_ptr<TRegistryNode> CopyTree(const TRegistryNode& node);

} // namespace tessra
