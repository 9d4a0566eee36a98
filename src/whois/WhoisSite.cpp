/*
 * Builds the site's addresses from one stored authority. That authority is either the default host
 * or one that FromHost accepted after checking that it reads as a bare host with an optional port.
 * The character and organisation pages share the scheme and the dimension layout, and the document
 * address extends the character page.
 */
#include "whois/WhoisSite.h"

#include <QUrl>

namespace tessra {

namespace {

QString Segment(const QString& text) {
  // With no exclusions, toPercentEncoding keeps only unreserved characters, so a '/' in a name
  // becomes %2F and cannot open a new path segment.
  return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

TWhoisSite::TWhoisSite() : Authority(QString::fromLatin1(kDefaultHost)) {}

std::optional<TWhoisSite> TWhoisSite::FromHost(const QString& hostAndPort) {
  const QString text = hostAndPort.trimmed();
  // Characters that would begin a path, user info, query or fragment are refused before parsing,
  // because QUrl would otherwise accept them as those parts.
  if (text.isEmpty() || text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('@')) ||
      text.contains(QLatin1Char('?')) || text.contains(QLatin1Char('#')) ||
      text.contains(QLatin1Char('\\'))) {
    return std::nullopt;
  }
  const QUrl url(QStringLiteral("http://") + text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() ||
      !url.path().isEmpty()) {
    return std::nullopt;
  }
  // QUrl takes "host:" as the host alone; a colon must be followed by a port.
  if (text.endsWith(QLatin1Char(':'))) {
    return std::nullopt;
  }
  return TWhoisSite(url.authority(QUrl::FullyEncoded));
}

QString TWhoisSite::CharacterPage(int dimension, const QString& name) const {
  return QStringLiteral("http://") + Authority + QStringLiteral("/character/bio/d/") +
         QString::number(dimension) + QStringLiteral("/name/") + Segment(name);
}

QString TWhoisSite::CharacterDocument(int dimension, const QString& name) const {
  return CharacterPage(dimension, name) + QStringLiteral("/bio.xml");
}

QString TWhoisSite::OrganizationPage(int dimension, const QString& organizationId) const {
  return QStringLiteral("http://") + Authority + QStringLiteral("/org/stats/d/") +
         QString::number(dimension) + QStringLiteral("/name/") + Segment(organizationId);
}

} // namespace tessra
