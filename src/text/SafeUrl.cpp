#include "text/SafeUrl.h"

#include <QDesktopServices>
#include <QRegularExpression>

#include "common/Trace.h"
#include "text/TextTransforms.h"

namespace tessra {

namespace {

bool HasControlCharacter(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
      return true;
    }
  }
  return false;
}

// The part of a mail or news address before anything a handler could read as fields: the
// address itself, decoded, cut at a "?" or "#" that was written escaped.
QString AddressPart(const QUrl& url) {
  QString path = url.path(QUrl::FullyDecoded);
  const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
  if (cut >= 0) {
    path.truncate(cut);
  }
  return path;
}

// The fields of a mail link that only fill in the message; anything else ("attach", "to",
// "bcc", a program's own extensions) is dropped.
bool IsHarmlessMailField(const QString& name) {
  return name == QLatin1String("subject") || name == QLatin1String("body") ||
         name == QLatin1String("cc");
}

// A mail link as its address and its harmless fields; a news link as its group alone. Fields
// keep their values as written (still escaped), under their names in lower case.
std::optional<QUrl> Harmless(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  const QString address = AddressPart(url);
  if (address.trimmed().isEmpty()) {
    return std::nullopt;
  }
  QUrl result;
  result.setScheme(scheme);
  result.setPath(address, QUrl::DecodedMode);
  if (scheme == QLatin1String("mailto") && url.hasQuery()) {
    QStringList kept;
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString& field : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
      const qsizetype equals = field.indexOf(QLatin1Char('='));
      const QString name =
          QUrl::fromPercentEncoding(field.first(equals < 0 ? field.size() : equals).toUtf8())
              .toLower();
      if (IsHarmlessMailField(name)) {
        kept.append(name + (equals < 0 ? QString() : field.sliced(equals)));
      }
    }
    if (!kept.isEmpty()) {
      result.setQuery(kept.join(QLatin1Char('&')), QUrl::StrictMode);
    }
  }
  if (!result.isValid()) {
    return std::nullopt;
  }
  return result;
}

} // namespace

std::optional<QUrl> TSafeUrl::Parse(const QString& address) {
  const QString trimmed = address.trimmed();
  if (trimmed.isEmpty() || HasControlCharacter(trimmed) || trimmed.contains(QLatin1Char('\\'))) {
    // Backslashes only appear in local and network paths, which are never opened, and
    // some handlers read them as slashes.
    return std::nullopt;
  }
  const QUrl url(trimmed, QUrl::TolerantMode);
  if (!IsAllowed(url)) {
    return std::nullopt;
  }
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("mailto") || scheme == QLatin1String("news")) {
    return Harmless(url);
  }
  return url;
}

bool TSafeUrl::IsAllowed(const QUrl& url) {
  if (!url.isValid() || url.isRelative()) {
    return false;
  }
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    return !url.host().isEmpty();
  }
  if (scheme == QLatin1String("mailto") || scheme == QLatin1String("news")) {
    return !url.path().isEmpty() && url.host().isEmpty();
  }
  return false;
}

bool TSafeUrl::Open(const QString& address) {
  const std::optional<QUrl> url = Parse(address);
  if (!url) {
    Refuse(address);
    return false;
  }
  TraceApp(QStringLiteral("OpenUrl: ") + url->toString());
  return Opener ? Opener(*url) : false;
}

bool TSafeUrl::Open(const QUrl& url) {
  // Through the text form, so a QUrl built elsewhere passes the same checks as typed text.
  return Open(url.toString(QUrl::FullyEncoded));
}

std::function<bool(const QUrl&)> TSafeUrl::DesktopOpener() {
  return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

void TSafeUrl::Refuse(const QString& address) {
  TraceApp(QStringLiteral("OpenUrl refused: ") + address);
  if (OnRefused) {
    OnRefused(this, QStringLiteral("Refused to open \"") + EscapeMarkup(address) +
                        QStringLiteral("\": only web, mail and news addresses are opened."));
  }
}

} // namespace tessra
