/*
 * Holds the input line's message target and sends each query and each message through the window's
 * host interface. Every query ends in Choose. Choose stores the name, records the type with a
 * trace line, shows "name:" as the caption and focuses the input. Query and QueryGroup ask the
 * host about public groups first and then about private groups. Send dispatches on the stored
 * type.
 */
#include "app/MessageTarget.h"

#include "common/Trace.h"

namespace tessra {

namespace {
// Trace text for a type; ttNone, and any value outside the cases, gives "None".
const char* TypeName(TTargetType type) {
  switch (type) {
  case TTargetType::ttPublic:
    return "Public";
  case TTargetType::ttPrivate:
    return "Private";
  case TTargetType::ttChar:
    return "Char";
  case TTargetType::ttNone:
    break;
  }
  return "None";
}
} // namespace

void TMessageTarget::SetType(TTargetType type) {
  Type = type;
  TraceApp(QStringLiteral("TargetType=") + QLatin1String(TypeName(type)));
}

void TMessageTarget::Choose(TTargetType type, const QString& name) {
  Name = name;
  SetType(type);
  // For example, the name Lobby shows the caption "Lobby:".
  Host.SetTarget(name + QLatin1Char(':'));
  Host.FocusInput();
}

void TMessageTarget::QueryChar(const QString& name) {
  Choose(TTargetType::ttChar, name);
}

void TMessageTarget::QueryPublic(const QString& name) {
  // The host is asked to stop muting the group before it becomes the target.
  Host.ListenGroup(name);
  Choose(TTargetType::ttPublic, name);
}

void TMessageTarget::QueryPrivate(const QString& name) {
  Choose(TTargetType::ttPrivate, name);
}

void TMessageTarget::Query(const QString& name) {
  // Public groups are checked first, so a name that is both a public and a private group is
  // treated as public.
  if (Host.HasPublicGroup(name)) {
    QueryPublic(name);
  } else if (Host.HasPrivateGroup(name)) {
    QueryPrivate(name);
  } else {
    QueryChar(name);
  }
}

bool TMessageTarget::QueryGroup(const QString& name) {
  if (Host.HasPublicGroup(name)) {
    QueryPublic(name);
  } else if (Host.HasPrivateGroup(name)) {
    QueryPrivate(name);
  } else {
    return false;
  }
  return true;
}

void TMessageTarget::PrivateGroupRemoved(const QString& groupName) {
  // Compared ignoring letter case, as HasPrivateGroup is. The stored name is kept; only the type
  // is cleared.
  if (Type == TTargetType::ttPrivate && Name.compare(groupName, Qt::CaseInsensitive) == 0) {
    SetType(TTargetType::ttNone);
    Host.SetTarget(QString());
  }
}

void TMessageTarget::Send(const QString& text) {
  switch (Type) {
  case TTargetType::ttPublic:
    TraceApp(QStringLiteral("TargetType=Public:SendPublic"));
    Host.SendPublic(Name, text);
    return;
  case TTargetType::ttPrivate:
    TraceApp(QStringLiteral("TargetType=Private:SendPrivate"));
    Host.SendPrivate(Name, text);
    return;
  case TTargetType::ttChar:
    TraceApp(QStringLiteral("TargetType=Char:SendTell"));
    Host.SendTell(Name, text);
    return;
  case TTargetType::ttNone:
    break;
  }
  // Reached only when the type is ttNone.
  Host.AddSystemLine(QStringLiteral("Please select a recipient for your message"));
}

} // namespace tessra
