#include "engine/NameList.h"

#include <QEventLoop>

#include "common/Trace.h"
#include "engine/BytesText.h"
#include "engine/VeyraChat.h"

namespace tessra {

bool SameTextIgnoringCase(const TBytes& a, const TBytes& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

TBytes FoldedText(const TBytes& text) {
  TBytes folded = text;
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return folded;
}

int TNameList::IndexOf(const TBytes& name) const {
  const auto it = ByName.find(FoldedText(name));
  return it == ByName.end() ? -1 : *it->second.begin();
}

void TNameList::IndexName(const TBytes& name, int index) {
  ByName[FoldedText(name)].insert(index);
}

void TNameList::UnindexName(const TBytes& name, int index) {
  const auto it = ByName.find(FoldedText(name));
  if (it != ByName.end()) {
    it->second.erase(index);
    if (it->second.empty()) {
      ByName.erase(it);
    }
  }
}

int32_t TNameList::GetID(const TBytes& name) {
  int i = IndexOf(name);
  if (i == -1) {
    if (EngineTracing()) {
      TraceEngine(QStringLiteral("NameList.GetID ") + QuotedUtf8(name) +
                  QStringLiteral(" not found, requesting"));
    }
    Engine.SendPacketNoWait(std::make_unique<TVeyraChatOutgoingPacket>(
        opNameLookup, std::vector<TPacketParam>{TPacketParam::String(name)}));
  }
  if (EngineTracing()) {
    TraceEngine(QStringLiteral("NameList.GetID looping"));
  }
  while (i == -1) {
    if (!Engine.CanWaitForNames()) {
      break;
    }
    QEventLoop loop;
    Waiters.push_back(&loop);
    const int reason = loop.exec();
    std::erase(Waiters, &loop);
    i = IndexOf(name);
    if (i == -1 && reason != kNameArrived) {
      break;
    }
  }
  if (EngineTracing()) {
    TraceEngine(QStringLiteral("Loop end ") + QString::number(i));
  }
  const int32_t id = i >= 0 ? Items[static_cast<size_t>(i)].second : -1;
  if (EngineTracing()) {
    TraceEngine(QStringLiteral("NameList.GetID ") + Quoted(i) + QLatin1Char(' ') + Quoted(id));
  }
  return id;
}

TBytes TNameList::GetName(int32_t id) const {
  TBytes name;
  if (id == -1) {
    if (FirstUnknown >= 0) {
      name = Items[static_cast<size_t>(FirstUnknown)].first;
    }
  } else if (const auto it = ById.find(id); it != ById.end()) {
    name = Items[static_cast<size_t>(it->second)].first;
  }
  if (EngineTracing()) {
    TraceEngine(QStringLiteral("NameList.GetName ") + Quoted(id) + QLatin1Char(' ') +
                QuotedUtf8(name));
  }
  return name;
}

void TNameList::Add(const TBytes& name, int32_t id) {
  // The server announces a name again and again (each time it thinks we may not know it), so an
  // announcement we already hold must not grow the cache. An id announced with another name is
  // the newest word on that character: it replaces the old name, or the old name would be shown
  // for it forever. Unknown names all share the id -1 and stay apart by name.
  int index = -1;
  if (id == -1) {
    if (const auto it = Unknown.find(FoldedText(name)); it != Unknown.end()) {
      index = it->second;
    }
  } else if (const auto it = ById.find(id); it != ById.end()) {
    index = it->second;
  }
  if (index >= 0) {
    TBytes& held = Items[static_cast<size_t>(index)].first;
    UnindexName(held, index);
    held = name;
    IndexName(held, index);
  } else {
    index = Count();
    Items.emplace_back(name, id);
    IndexName(name, index);
    if (id == -1) {
      Unknown.emplace(FoldedText(name), index);
      if (FirstUnknown < 0) {
        FirstUnknown = index;
      }
    } else {
      ById.emplace(id, index);
    }
  }
  if (EngineTracing()) {
    TraceEngine(QStringLiteral("NameList.Add ") + QuotedUtf8(name) + QLatin1Char(' ') + Quoted(id) +
                QLatin1Char(' ') + Quoted(index));
  }
  WakeWaiters(kNameArrived);
}

void TNameList::Clear() {
  Items.clear();
  ByName.clear();
  ById.clear();
  Unknown.clear();
  FirstUnknown = -1;
  // The connection is gone (or going): nobody can answer a waiting lookup.
  WakeWaiters(kNamesCleared);
}

void TNameList::WakeWaiters(int reason) {
  for (QEventLoop* loop : Waiters) {
    loop->exit(reason);
  }
}

} // namespace tessra
