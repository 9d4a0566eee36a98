/*
 * Keeps copies of blobs in a deque in arrival order, with a hash from folded key to serial number.
 * Dropping an entry from the front raises FrontSerial, so the serials still held stay valid
 * without renumbering.
 */
#include "engine/BlobList.h"

#include <string>

#include <QUuid>

#include "common/CaseFold.h"
#include "common/ChatException.h"
#include "common/Trace.h"

namespace tessra {

namespace {

// Only blobs a console link can show are kept: items, texts and unknown data.
std::unique_ptr<TBlob> StoredCopy(const TBlob& blob) {
  // The class tests run in turn. Any other class gives null, and AddBlob then stores nothing.
  if (dynamic_cast<const TItemBlob*>(&blob) != nullptr) {
    auto copy = std::make_unique<TItemBlob>();
    copy->Assign(blob);
    return copy;
  }
  if (dynamic_cast<const TTextBlob*>(&blob) != nullptr) {
    auto copy = std::make_unique<TTextBlob>();
    copy->Assign(blob);
    return copy;
  }
  if (const auto* unknown = dynamic_cast<const TUnknownBlob*>(&blob)) {
    return std::make_unique<TUnknownBlob>(unknown->Data);
  }
  return nullptr;
}

} // namespace

QString TBlobList::AddBlob(const TBlob& blob) {
  // Room is made before the class test. With a capacity of 2 and a full list, a blob that is not
  // kept still drops the oldest entry.
  while (Capacity > 0 && Count() >= Capacity) {
    ByKey.remove(CaseFolded(Entries.front().Key));
    Entries.pop_front();
    ++FrontSerial;
  }
  std::unique_ptr<TBlob> copy = StoredCopy(blob);
  if (copy == nullptr) {
    return {};
  }
  // The key is a random UUID as 32 uppercase hexadecimal digits, with no braces or dashes.
  QString key = QUuid::createUuid().toString(QUuid::Id128).toUpper();
  // The serial is the one after the newest entry. With FrontSerial 3 and 2 entries it is 5, which
  // becomes index 2.
  ByKey.insert(CaseFolded(key), FrontSerial + Entries.size());
  Entries.push_back({key, std::move(copy)});
  if (EngineTracing()) {
    TraceEngine(QStringLiteral("TBlobList.AddBlob ") + Quoted(key));
  }
  return key;
}

const TBlob& TBlobList::GetBlob(int index) const {
  if (index < 0 || index >= Count()) {
    throw TChatException(FormatMessage("List index out of bounds (%d)", {std::to_string(index)}));
  }
  return *Entries[static_cast<std::size_t>(index)].Blob;
}

int TBlobList::IndexOf(const QString& key) const {
  const auto it = ByKey.constFind(CaseFolded(key));
  // Dropped keys were removed from ByKey, so they give -1.
  return it == ByKey.constEnd() ? -1 : static_cast<int>(*it - FrontSerial);
}

const TBlob* TBlobList::Find(const QString& key) const {
  const int index = IndexOf(key);
  return index < 0 ? nullptr : &GetBlob(index);
}

} // namespace tessra
