/*
 * Case-insensitive lookup, create-on-demand, removal, comparison and deep copy for the file
 * store's key and value tree. The Slot methods create a missing entry, and the Remove methods drop
 * every entry that matches the name in any case.
 */
#include "settings/RegistryTree.h"

namespace tessra {

namespace {

bool SameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Returns the first match. The pointer lives inside Values, so it is only valid until Values
// grows, e.g. through ValueSlot.
const TRegistryValue* TRegistryNode::FindValue(const QString& name) const {
  for (const TRegistryValue& value : Values) {
    if (SameName(value.Name, name)) {
      return &value;
    }
  }
  return nullptr;
}

TRegistryValue& TRegistryNode::ValueSlot(const QString& name) {
  for (TRegistryValue& value : Values) {
    if (SameName(value.Name, name)) {
      return value;
    }
  }
  // The new value has type None, and the caller is expected to set its type and content. The name
  // keeps the letters given here.
  Values.push_back(TRegistryValue{name, TRegistryValueType::None, 0, QString()});
  return Values.back();
}

// Returns the shared node itself, not a copy, so changes made through it show in this tree.
std::shared_ptr<TRegistryNode> TRegistryNode::FindKey(const QString& name) const {
  for (const auto& key : Keys) {
    if (SameName(key->Name, name)) {
      return key;
    }
  }
  return nullptr;
}

std::shared_ptr<TRegistryNode> TRegistryNode::KeySlot(const QString& name) {
  std::shared_ptr<TRegistryNode> key = FindKey(name);
  if (!key) {
    key = std::make_shared<TRegistryNode>();
    key->Name = name;
    Keys.push_back(key);
  }
  return key;
}

void TRegistryNode::RemoveValue(const QString& name) {
  std::erase_if(Values,
                [&name](const TRegistryValue& value) { return SameName(value.Name, name); });
}

void TRegistryNode::RemoveKey(const QString& name) {
  std::erase_if(Keys, [&name](const std::shared_ptr<TRegistryNode>& key) {
    return SameName(key->Name, name);
  });
}

bool SameValue(const TRegistryValue& a, const TRegistryValue& b) {
  if (a.Type != b.Type) {
    return false;
  }
  // A Dword compares only its number. Every other type, None included, compares only Text.
  return a.Type == TRegistryValueType::Dword ? a.Dword == b.Dword : a.Text == b.Text;
}

// Values are copied and sub-keys are copied recursively. Deleted is not copied, so every node of
// the copy starts with Deleted false.
std::shared_ptr<TRegistryNode> CopyTree(const TRegistryNode& node) {
  auto copy = std::make_shared<TRegistryNode>();
  copy->Name = node.Name;
  copy->Values = node.Values;
  for (const auto& key : node.Keys) {
    copy->Keys.push_back(CopyTree(*key));
  }
  return copy;
}

} // namespace tessra
